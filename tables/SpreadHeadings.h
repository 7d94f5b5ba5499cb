#pragma once

#include <string>

namespace tables
{

// Heading row of a five-generation spread written by generation: each page
// holds its level-1 heading in the merged range leftFirst:leftLast or
// rightFirst:rightLast of `row`. When both pages hold the same heading, or
// one holds none, the halves are emptied and the heading spans the row
// from leftFirst to rightLast. Stacked text for the vertical table.
void mergeSpreadHeadings(int row, char leftFirst, char leftLast, char rightFirst, char rightLast,
                         const std::string& fontName, bool verticalText);

} // namespace tables
