#pragma once

#include "sheets/RangeFormat.h"

#include <string>

namespace tables
{

// Cells both five-generation sheets write alike.

// A member's name: merged, bold 24 points, centred, stacked, no lines.
sheets::RangeFormat memberNameFormat(const std::string& fontName, bool shrinkToFit);

// Points across `columns` columns of `width` characters each.
double pointsAcross(int columns, double width);

// A level-1 heading: merged, centred and wrapped, 18 points or as much less
// as it needs to fit `width` points across the 40-point heading row.
sheets::RangeFormat spreadHeadingFormat(const std::string& fontName, bool verticalText,
                                        const std::string& heading, double width);

// Heading row of a five-generation spread written by generation: each page
// holds its level-1 heading in the merged range leftFirst:leftLast or
// rightFirst:rightLast of `row`. When both pages hold the same heading, or
// one holds none, the halves are emptied and the heading spans the row
// from leftFirst to rightLast. Stacked text for the vertical table. Each
// page is `pageWidth` points across.
void mergeSpreadHeadings(int row, char leftFirst, char leftLast, char rightFirst, char rightLast,
                         const std::string& fontName, bool verticalText, double pageWidth);

} // namespace tables
