#pragma once

#include "calendar/AstronomicalCore.h"

#include <cmath>

// Day number (Julian day − 2451545 at Beijing noon) of an astronomical date.
inline int dayNumberOf(int year, int month, int day)
{
    return static_cast<int>(
        std::floor(zongpu::calendar::julianDay(year, month, day + 0.5) - 2451545 + 1e-9));
}

#include "calendar/CalendarState.h"
#include "calendar/MonthRecords.h"

#include <QString>
#include <string>

// The record of one day, computed with its month.
inline const zongpu::calendar::DayInfo& dayOf(int year, int month, int day)
{
    zongpu::calendar::computeMonth(year, month);
    return zongpu::calendar::calendarState().monthDays[day - 1];
}

inline QString q(const std::string& s)
{
    return QString::fromStdString(s);
}
