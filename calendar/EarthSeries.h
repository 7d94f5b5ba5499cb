#pragma once

#include "calendar/SeriesTerms.h"

namespace zongpu::calendar
{

// Earth's heliocentric longitude, series L0 to L5: terms (A, B, C) giving
// A × cos(B + C τ), A in 1e-10 rad, τ in Julian millennia; each series
// ordered by decreasing |A|.
extern const SeriesTerms earthSeries[6];

} // namespace zongpu::calendar
