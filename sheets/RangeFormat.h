#pragma once

#include <string>

namespace sheets
{

// What writeRange writes and formats on one range of sheet 1. Only the range
// is required; an omitted member holds 0 or the empty text and is applied
// like that value: texts and numbers are always written (0, an empty font
// name and alignment 0 are refused and change nothing; an empty value
// empties the range), flags switch their setting on only when 1.
struct RangeFormat {
    std::string range{}; // "C1", "A2:I6", either case
    int merge = 0;       // 1: merge the range
    std::string value{}; // literal text
    std::string fontName{};
    double fontSize = 0;         // points
    int bold = 0;                // 1: bold
    int horizontalAlignment = 0; // -4108 centre, -4131 left, -4152 right, 1 general
    int verticalAlignment = 0;   // -4108 centre, -4160 top, -4107 bottom
    int lineStyle = 0;           // every edge of every cell: 1 thin, -4119 double, -4142 none
    int shrinkToFit = 0;         // 1: shrink to fit
    int wrapText = 0;            // 1: wrap
    int verticalText = 0;        // 1: stacked vertical text
};

} // namespace sheets
