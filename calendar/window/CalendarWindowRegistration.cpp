#include "calendar/window/CalendarWindowRegistration.h"

#include "calendar/window/CalendarWindow.h"
#include "calendar/window/CalendarWindowNames.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>

namespace calendar_window
{

void registerCalendarWindows()
{
    ui::registerWindow(names::calendarWindow(), [] {
        CalendarWindow window(QApplication::activeWindow());
        ui::dialogs().execDialog(&window);
    });
}

} // namespace calendar_window
