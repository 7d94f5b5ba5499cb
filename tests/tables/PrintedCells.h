#pragma once

#include "platform/office/Sheet.h"

#include <QString>
#include <string>

// Writes where every printed page of a sheet holds its texts, for checking
// PDFs glyph by glyph (tools/print-check): a JSON object with the pages'
// paper sizes and one entry per cell with text on each page,
//   [page, box, room, text, layout]
// page 0-based; box the cell or its merged area and room the part of the
// page its text may take (a single line spills over empty neighbours), both
// [left, top, right, bottom] in points from the paper's top-left corner as
// the page painter prints them; text as the cell holds it; layout "line",
// "wrap" or "stack", with "+shrink" when the cell shrinks its text to fit.
bool writePrintedCells(const office::Sheet& sheet, const QString& path, std::string* error);
