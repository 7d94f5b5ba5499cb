#include "calendar/window/MonthGrid.h"

#include "platform/text/ByteText.h"

namespace calendar_window
{

MonthGrid monthGrid(int boardWidth, int boardHeight, int firstWeekday, int dayCount)
{
    return {boardWidth / 7, (boardHeight - kBandHeight) / 6, firstWeekday, dayCount};
}

CellOrigin cellOrigin(const MonthGrid& grid, int n)
{
    const int p = n + grid.firstWeekday - 1;
    return {(p % 7) * grid.cellWidth, (p / 7) * grid.cellHeight + kBandHeight};
}

int dayAt(const MonthGrid& grid, int x, int y)
{
    if (y < kBandHeight + 1 || x < 0 || grid.cellWidth <= 0 || grid.cellHeight <= 0)
        return 0;
    const int column = x / grid.cellWidth;
    const int row = (y - kBandHeight) / grid.cellHeight;
    if (column > 6 || row > 5)
        return 0;
    const int n = row * 7 + column + 1 - grid.firstWeekday;
    return n >= 1 && n <= grid.dayCount ? n : 0;
}

namespace
{

std::string phaseSymbolOf(const std::string& phase)
{
    if (phase == "朔")
        return "●";
    if (phase == "望")
        return "○";
    if (phase == "上弦")
        return "∪";
    if (phase == "下弦")
        return "∩";
    return {};
}

// A festival text without the blank that ends it.
std::string festivalLabel(const std::string& text)
{
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

} // namespace

LunarLine lunarLine(const zongpu::calendar::DayInfo& d)
{
    LunarLine l;
    l.phaseSymbol = phaseSymbolOf(d.phaseName);
    l.hasTerm = !d.termName.empty();
    l.prefix = l.phaseSymbol + (l.hasTerm ? "◆" : "");
    l.phaseColour = d.phaseName == "朔" ? 0x505000 : 0xf0b000;
    std::string label;
    if (!d.festivalA.empty()) {
        label = festivalLabel(d.festivalA);
        l.labelColour = kRed;
    } else if (!d.festivalB.empty()) {
        label = festivalLabel(d.festivalB);
        l.labelColour = 0x0000ff;
    } else if (d.lunarDayName == "初一") {
        label = d.leapMark + d.lunarMonthName + "月" + (d.lunarMonthLength == 30 ? "大" : "小");
        l.labelColour = 0x9000ff;
    } else {
        label = d.lunarDayName;
        l.labelColour = kBlack;
    }
    l.line = text::leftBytes(l.prefix + label, 10);
    const int w = static_cast<int>(text::byteLength(l.line));
    l.left = 38 - 3 * w - 7;
    return l;
}

int dayNumberLeft(int day)
{
    const int digits = static_cast<int>(std::to_string(day).size());
    return 33 - 6 * digits - (day >= 10 ? 2 : 0);
}

std::uint32_t weekdayColour(int weekday)
{
    if (weekday == 0)
        return kRed;
    if (weekday == 6)
        return kGreen;
    return kBlack;
}

} // namespace calendar_window
