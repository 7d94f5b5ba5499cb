#pragma once

#include "calendar/DayInfo.h"

#include <string>
#include <string_view>

// The day records of one month and the text operations of the day panel.
// Years are in window numbering: no year 0, −1 is 1 BC, −4713 the earliest.
namespace zongpu::calendar
{

inline constexpr int kEarliestYear = -4713;
inline constexpr int kLatestYear = 9999;

// Fills the program-wide month state with the days of (year, month); may
// lay out a new lunar year. A year outside −4713 … 9999 or a month outside
// 1 … 12 leaves the state unchanged.
void computeMonth(int year, int month);

// Writes the tabular Islamic date of a day number into the record.
void islamicDate(int dayNumber, DayInfo& record);

// Officer (建, 除 …) of a day from the month's and the day's branch texts;
// empty when the day branch is not a branch.
std::string dayOfficer(std::string_view monthBranch, std::string_view dayBranch);

// Stem, branch and animal of a year, e.g. 甲辰年【龙年】 for 2024.
std::string yearCycleText(int year);

// Era names of every era-table record covering the year, joined by ";".
std::string eraNames(int year);

} // namespace zongpu::calendar
