#pragma once

#include <cstddef>

namespace zongpu::calendar
{

// One stored series: a flat array of reals read row by row.
struct SeriesTerms {
    const double* values = nullptr;
    std::size_t count = 0; // count of numbers, not of terms
};

} // namespace zongpu::calendar
