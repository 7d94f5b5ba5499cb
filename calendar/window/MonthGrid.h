#pragma once

#include "calendar/DayInfo.h"

#include <cstdint>
#include <string>

// Geometry and cell texts of the month grid, shared by the drawing and the
// hit test. Colours are 0xRRGGBB.
namespace calendar_window
{

inline constexpr int kBandHeight = 30;

struct MonthGrid {
    int cellWidth = 0;
    int cellHeight = 0;
    int firstWeekday = 0; // weekday of the month's first day, 0 Sunday
    int dayCount = 0;     // days of the month (21 in October 1582)
};

// Cell size for a board of the given size: a seventh of the width and a
// sixth of the height under the band, cut to whole pixels.
MonthGrid monthGrid(int boardWidth, int boardHeight, int firstWeekday, int dayCount);

struct CellOrigin {
    int x = 0;
    int y = 0;
};

// Top-left corner of the cell of the n-th day of the month (1-based).
CellOrigin cellOrigin(const MonthGrid& grid, int n);

// The day of the month (1-based position) under a board pixel, or 0 for the
// band, a cell without a day, or the pixels right of the last column or
// below the last row.
int dayAt(const MonthGrid& grid, int x, int y);

// One cell's lunar line: the label cut to the line's width, the moon-phase
// and solar-term marks drawn over it, and their colours.
struct LunarLine {
    std::string line;        // prefix + label, at most 10 bytes
    std::string prefix;      // phase symbol, then "◆" on a solar-term day
    std::string phaseSymbol; // "●", "○", "∪", "∩" or empty
    bool hasTerm = false;
    std::uint32_t labelColour = 0;
    std::uint32_t phaseColour = 0;
    int left = 0; // x of the line relative to the cell
};

LunarLine lunarLine(const zongpu::calendar::DayInfo& day);

// Left of the day number relative to its cell.
int dayNumberLeft(int day);

inline constexpr std::uint32_t kRed = 0xff0000;
inline constexpr std::uint32_t kGreen = 0x008000;
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kTermGreen = 0x00c000;

// Colour of a weekday's numbers: red on Sunday, green on Saturday.
std::uint32_t weekdayColour(int weekday);

} // namespace calendar_window
