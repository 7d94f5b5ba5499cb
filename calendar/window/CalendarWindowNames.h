#pragma once

#include <QString>

// The name under which the calendar window is registered (ui::registerWindow);
// the main window opens it by this name.
namespace calendar_window::names
{

inline QString calendarWindow()
{
    return QStringLiteral("CalendarWindow");
}

} // namespace calendar_window::names
