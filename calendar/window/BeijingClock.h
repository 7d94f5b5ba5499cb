#pragma once

#include <cstdint>
#include <optional>

// Beijing time (UTC+8, whatever the machine's time zone): the calendar's
// "today" and the clock of its band. Tests fix the time.
namespace calendar_window
{

struct ClockTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Beijing civil time of a Unix time in seconds.
ClockTime beijingTime(std::int64_t unixSeconds);

// The present Beijing time: the machine's clock, or the fixed time.
ClockTime beijingNow();

// Fixes the present at a Unix time; nullopt returns to the machine's clock.
void setFixedClock(std::optional<std::int64_t> unixSeconds);

} // namespace calendar_window
