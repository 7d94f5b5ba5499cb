#include "calendar/CalendarState.h"

namespace zongpu::calendar
{

CalendarState& calendarState()
{
    static CalendarState state;
    return state;
}

void resetCalendarState()
{
    calendarState() = CalendarState{};
}

} // namespace zongpu::calendar
