#pragma once

#include "charts/ChartOptions.h"
#include "charts/TrueLineWalk.h"

#include <optional>

namespace charts
{

// How the outline rows of a window's options are written: its glyphs, its
// 编辑框_姓氏 as the surname, and the program's text mode.
OutlineStyle outlineStyle(const ChartOptions& options);

// Sheet 1 of the open workbook as each chart lays it out: title in C1, one
// member per row from C2. outputFont becomes the options' font. Both return
// the number of member rows written.
int writeFullVerticalLineChart(const ChartOptions& options);
int writeFlourishingBranchesChart(const ChartOptions& options);

// Generators of the two outline windows: a new workbook with the chart, and
// where it is saved ("世系竖线全图" / volume + "_世系竖线全图", unprotected;
// "枝繁叶茂临时" / selectedName + "_枝繁叶茂图", protected).
std::optional<sheets::OutputFile> exportFullVerticalLineChart(const ChartOptions& options);
std::optional<sheets::OutputFile> exportFlourishingBranchesChart(const ChartOptions& options);

} // namespace charts
