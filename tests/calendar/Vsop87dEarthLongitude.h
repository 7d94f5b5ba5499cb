#pragma once

#include "calendar/SeriesTerms.h"

namespace zongpu::calendar
{

// Every term of the VSOP87D Earth longitude blocks T⁰–T⁵, A in radians.
extern const SeriesTerms vsop87dEarthLongitude[6];

} // namespace zongpu::calendar
