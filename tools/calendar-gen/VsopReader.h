#pragma once

#include "SeriesTerm.h"

#include <array>
#include <string>

// The VSOP87D Earth longitude blocks T⁰–T⁵ in file order, as (A, B, C)
// with A in radians.
std::array<Series, 6> readVsopLongitude(const std::string& path);

// The series ordered by decreasing |A|, cut to the calendar's counts, A
// written in whole units of 1e-10 rad.
std::array<Series, 6> earthSeriesFrom(const std::array<Series, 6>& full);
