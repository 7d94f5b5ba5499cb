#pragma once

#include "calendar/PackedTable.h"

namespace zongpu::calendar
{

// Eras and reigns in chronological order: comma-separated groups of seven
// items (first year, years covered, era-year offset, dynasty, ruler, personal
// name, era name).
extern const PackedTable eraTable;

} // namespace zongpu::calendar
