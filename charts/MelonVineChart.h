#pragma once

#include "charts/ChartOptions.h"

#include <optional>

namespace charts
{

// Writes the melon-vine chart of every listed directory into a new workbook
// of the session: a title row, then per directory a heading row and one row
// per chain of first children, levels 1 to 5 in columns D to H, each member
// with its connector glyph, two-digit generation and name.
std::optional<sheets::OutputFile> exportMelonVineChart(const ChartOptions& options);

// The connector of a member at 1-based `place` among `siblings` at `level`.
const std::string& melonVineConnector(const GlyphSet& glyphs, int level, int place, int siblings);

} // namespace charts
