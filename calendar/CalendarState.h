#pragma once

#include "calendar/DayInfo.h"
#include "calendar/LunarYear.h"

#include <array>

namespace zongpu::calendar
{

// The calendar's program-wide working state: the day records of the month
// last computed and the lunar year last laid out.
struct CalendarState {
    std::array<DayInfo, 31> monthDays{}; // slot n (index n − 1) holds the n-th day
    double monthDayCount = 0;
    int monthFirstWeekday = 0;
    double monthFirstDayNumber = 0;
    LunarYear lunarYear;
};

// The one program-wide calendar state, zero at start.
CalendarState& calendarState();

// Sets the state back to its start values.
void resetCalendarState();

} // namespace zongpu::calendar
