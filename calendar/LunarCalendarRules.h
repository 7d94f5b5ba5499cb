#pragma once

#include "calendar/LunarYear.h"

#include <array>
#include <string>
#include <string_view>

// Which civil day each solar term and new moon falls on, and the layout of
// one lunar year. Day numbers are Beijing-time Julian days − 2451545; years
// are astronomical.
namespace zongpu::calendar
{

// Month names by index from the month that holds the winter solstice.
inline constexpr std::array<std::string_view, 12> lunarMonthNameTable{
    "十一", "十二", "正", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

// Whole day number of the solar term (kind "气") or new moon (any other
// kind) whose mean date is the last on or before x + 7 days (terms) or
// x + 14 days (new moons), by the historical regime of its date.
int termOrNewMoonDay(double x, std::string_view kind);

// Lays out the lunar year whose winter solstices enclose day number d:
// afterwards year.term(1) <= d < year.term(25).
void layoutLunarYear(double d, LunarYear& year);

// The same on the program-wide lunar year.
void layoutLunarYear(double d);

// 1912–1928 the official calendars were computed at the Beijing meridian
// (116°25' E, local mean time UT+7:45:40); from 1929 at UT+8 (120° E).
// True when an instant, in UT+8 day numbers, falls within those years.
bool onBeijingMeridian(double instant);

// An instant in UT+8 day numbers as the civil time that set the calendar's
// days: 14 min 20 s earlier within 1912–1928, unchanged otherwise.
double civilInstant(double instant);

// Name of that civil time for the instants of 1912–1928.
inline constexpr std::string_view kBeijingMeanTimeName = "北京地方时";

// Replaces the stored correction texts of the solar terms and new moons, for
// the table generator, which tries candidate texts against the records.
void useCorrectionTexts(std::string solarTerms, std::string newMoons);

} // namespace zongpu::calendar
