#pragma once

namespace zongpu::calendar
{

// Tolerance of the calendar's real comparisons.
inline constexpr double kSlack = 1e-7;

// a < b by more than the slack.
inline bool lessThan(double a, double b)
{
    return a < b - kSlack;
}
// a > b by more than the slack.
inline bool greaterThan(double a, double b)
{
    return a > b + kSlack;
}
// a >= b, allowing the slack.
inline bool atLeast(double a, double b)
{
    return !lessThan(a, b);
}
// a <= b, allowing the slack.
inline bool atMost(double a, double b)
{
    return !greaterThan(a, b);
}

} // namespace zongpu::calendar
