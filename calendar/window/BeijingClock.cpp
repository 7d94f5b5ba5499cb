#include "calendar/window/BeijingClock.h"

#include <chrono>

namespace calendar_window
{

namespace
{

std::optional<std::int64_t>& fixedClock()
{
    static std::optional<std::int64_t> fixed;
    return fixed;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

ClockTime beijingTime(std::int64_t unixSeconds)
{
    const std::int64_t local = unixSeconds + 8 * 3600;
    const std::int64_t days = floorDiv(local, 86400);
    const std::int64_t secs = local - days * 86400;
    // Civil date of a day count from 1970-01-01 (proleptic Gregorian).
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    ClockTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    return t;
}

ClockTime beijingNow()
{
    if (fixedClock())
        return beijingTime(*fixedClock());
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return beijingTime(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

void setFixedClock(std::optional<std::int64_t> unixSeconds)
{
    fixedClock() = unixSeconds;
}

} // namespace calendar_window
