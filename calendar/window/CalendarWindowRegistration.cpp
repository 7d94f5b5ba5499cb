#include "calendar/window/CalendarWindowRegistration.h"

#include "calendar/window/CalendarWindow.h"
#include "editor/WindowNames.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>

namespace calendar_window
{

void registerCalendarWindows()
{
    ui::registerWindow(editor::names::calendarWindow(), [] {
        CalendarWindow window(QApplication::activeWindow());
        ui::dialogs().execDialog(&window);
    });
}

} // namespace calendar_window
