#pragma once

#include "calendar/PackedTable.h"

namespace zongpu::calendar
{

// Day corrections of the low-precision new moons (from 619-01-07) and
// solar terms (from 1645-09-14): "1" one day later, "2" one day earlier.
extern const PackedTable newMoonCorrections;
extern const PackedTable solarTermCorrections;

} // namespace zongpu::calendar
