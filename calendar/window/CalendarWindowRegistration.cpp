#include "calendar/window/CalendarWindowRegistration.h"

namespace calendar_window
{

void registerCalendarWindows() {}

} // namespace calendar_window
