#pragma once

#include <cstdint>
#include <string>

namespace zongpu::calendar
{

// Everything the calendar shows of one civil day. Texts are UTF-8.
struct DayInfo {
    std::string festivalA; // class-A festivals, each followed by a blank
    std::string festivalB; // class-B festivals
    std::string festivalC; // class-C festivals
    std::int32_t year = 0; // window numbering (no year 0)
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t dayNumber = 0; // Julian day − 2451545, Beijing time
    std::int32_t monthLength = 0;
    std::int32_t firstWeekday = 0; // 0 Sunday
    std::int32_t weekday = 0;
    std::int32_t weekRow = 0;
    std::int32_t weekRows = 0;
    std::string weekdayName;
    std::int32_t lunarDay = 0;
    std::string lunarDayName;
    std::int32_t daysFromWinterSolstice = 0;
    std::int32_t daysFromSummerSolstice = 0;
    std::int32_t daysFromAutumnStart = 0;
    std::int32_t daysFromGrainInEar = 0;
    std::int32_t daysFromSlightHeat = 0;
    std::string leapMark;
    std::string lunarMonthName;
    std::string nextLunarMonthName;
    std::int32_t lunarMonthLength = 0;
    std::int32_t yearCountBySpringStart = 0; // 0 is the year of 1984
    std::int32_t yearCountByNewYear = 0;
    std::string yearStemBranchBySpringStart;
    std::string yearStemBranchByNewYear;
    std::int32_t lunarYearNumber = 0;
    std::string yearCycleByNewYear;
    std::string monthStemBranch;
    std::string dayStemBranch;
    std::string constellation;
    std::int32_t islamicYear = 0;
    std::int32_t islamicMonth = 0;
    std::int32_t islamicDay = 0;
    std::string phaseName;
    std::string phaseInstant;
    std::string phaseTime;
    std::string tableTermName;
    std::string termName;
    std::string termInstant;
    std::string termTime;
    // The civil time of termTime and phaseTime when it is not UT+8
    // (北京地方时 in 1912–1928); empty otherwise.
    std::string instantTimeName;
    std::int32_t holiday = 0;
};

} // namespace zongpu::calendar
