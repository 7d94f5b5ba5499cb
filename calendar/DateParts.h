#pragma once

namespace zongpu::calendar
{

// A calendar date with clock time. The year is astronomical (0 is 1 BC);
// every field but the second holds a whole number.
struct DateParts {
    double year = 0;
    double month = 0;
    double day = 0;
    double hour = 0;
    double minute = 0;
    double second = 0;
};

} // namespace zongpu::calendar
