#pragma once

#include "calendar/AstronomicalCore.h"

#include <cmath>

// Day number (Julian day − 2451545 at Beijing noon) of an astronomical date.
inline int dayNumberOf(int year, int month, int day)
{
    return static_cast<int>(
        std::floor(zongpu::calendar::julianDay(year, month, day + 0.5) - 2451545 + 1e-9));
}
