#pragma once

#include "SeriesTerm.h"

#include <array>
#include <string>

// The ELP/MPP02 longitude series with the constants of the DE405 fit,
// expanded to terms (A″, B, C, D, E, F) of
// A cos(B + C t + D t²/1e4 + E t³/1e8 + F t⁴/1e8): the main problem and
// the t⁰ perturbations make M0, the t¹–t³ perturbations M1–M3. Each series
// is ordered by decreasing |A| and cut to the calendar's counts.
std::array<Series, 4> moonSeriesFrom(const std::string& folder);
