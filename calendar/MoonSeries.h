#pragma once

#include "calendar/SeriesTerms.h"

namespace zongpu::calendar
{

// Moon's geocentric longitude, series M0 to M3: terms (A, B, C, D, E, F)
// giving A × cos(B + C t + D t²/1e4 + E t³/1e8 + F t⁴/1e8), A in
// arcseconds, t in Julian centuries; each series ordered by decreasing |A|.
extern const SeriesTerms moonSeries[4];

} // namespace zongpu::calendar
