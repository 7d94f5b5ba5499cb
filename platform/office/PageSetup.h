#pragma once

#include <set>

namespace office
{

enum class Orientation { Portrait, Landscape };

// Page set-up of a sheet. Margins in points; paper is always A4.
struct PageSetup {
    double leftMargin = 54;   // 0.75 in
    double rightMargin = 54;  // 0.75 in
    double topMargin = 72;    // 1 in
    double bottomMargin = 72; // 1 in
    Orientation orientation = Orientation::Portrait;
    std::set<int> rowBreaks; // a manual page break above each of these rows (> 1)
    // Printed to the paper's width: the sheet is printed at a fixed scale
    // (printScale in Pagination.h) at which its columns fit the paper also in
    // programs that draw them a little wider; the pages this model paints
    // and the saved file use that same scale. Never fitted by the viewer,
    // which would drop the manual breaks.
    bool fitToPageWidth = false;

    bool operator==(const PageSetup&) const = default;
};

// A4 in points.
inline constexpr double kA4WidthPoints = 595.2756;
inline constexpr double kA4HeightPoints = 841.8898;

} // namespace office
