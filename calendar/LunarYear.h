#pragma once

#include <array>
#include <string>

namespace zongpu::calendar
{

// One lunar year from a winter solstice to the next. Slots are numbered from
// 1 as in the layout rules; slot k is stored at index k − 1.
struct LunarYear {
    std::array<int, 25> termDays{};     // solar terms, slot 1 the winter solstice
    std::array<int, 15> newMoonDays{};  // slot 1 the last new moon on or before it
    std::array<int, 14> monthLengths{}; // 29 or 30
    std::array<std::string, 14> monthNames{};
    int leapSlot = 0; // slot of the leap month, 0 for none

    int term(int slot) const { return termDays[slot - 1]; }
    int newMoon(int slot) const { return newMoonDays[slot - 1]; }
    int monthLength(int slot) const { return monthLengths[slot - 1]; }
    const std::string& monthName(int slot) const { return monthNames[slot - 1]; }
};

} // namespace zongpu::calendar
