#pragma once

#include "charts/ChartOptions.h"

#include <optional>
#include <set>

namespace charts
{

// Writes the melon-vine chart of every listed directory into a new workbook
// of the session: a title row, then per directory a heading row and one row
// per chain of first children, levels 1 to 5 in columns D to H, each member
// with its connector glyph, two-digit generation and name.
std::optional<sheets::OutputFile> exportMelonVineChart(const ChartOptions& options);

// Manual page breaks down the melon-vine sheet where its rows fill a page,
// never right below a directory's heading row (`headingRows`).
void breakMelonVinePages(const std::set<int>& headingRows);

// The connector of a member at 1-based `place` among `siblings` at `level`.
const std::string& melonVineConnector(const GlyphSet& glyphs, int level, int place, int siblings);

} // namespace charts
