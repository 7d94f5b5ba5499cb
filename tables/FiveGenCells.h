#pragma once

#include "sheets/RangeFormat.h"

#include <string>

namespace tables
{

// Cells both five-generation sheets write alike.

// A member's name: merged, bold 24 points, centred, stacked, no lines.
sheets::RangeFormat memberNameFormat(const std::string& fontName, bool shrinkToFit);

// A level-1 heading: merged, 18 points, centred and wrapped.
sheets::RangeFormat spreadHeadingFormat(const std::string& fontName, bool verticalText);

// Heading row of a five-generation spread written by generation: each page
// holds its level-1 heading in the merged range leftFirst:leftLast or
// rightFirst:rightLast of `row`. When both pages hold the same heading, or
// one holds none, the halves are emptied and the heading spans the row
// from leftFirst to rightLast. Stacked text for the vertical table.
void mergeSpreadHeadings(int row, char leftFirst, char leftLast, char rightFirst, char rightLast,
                         const std::string& fontName, bool verticalText);

} // namespace tables
