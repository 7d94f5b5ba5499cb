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
    // Other programs scale the print down to one page wide where their column
    // widths come out wider than ours (the file's fit-to-width setting); the
    // pages this model paints are not scaled.
    bool fitToPageWidth = false;

    bool operator==(const PageSetup&) const = default;
};

// A4 in points.
inline constexpr double kA4WidthPoints = 595.2756;
inline constexpr double kA4HeightPoints = 841.8898;

} // namespace office
