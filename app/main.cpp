#include "biographies/BiographyRegistration.h"
#include "calendar/window/CalendarWindowRegistration.h"
#include "charts/ChartRegistration.h"
#include "editor/ProgramEntry.h"
#include "tables/TableRegistration.h"

static void registerOutputWindows()
{
    charts::registerChartWindows();
    tables::registerTableWindows();
    biographies::registerBiographyWindows();
    calendar_window::registerCalendarWindows();
}

int main(int argc, char** argv)
{
    return editor::runMainProgram(argc, argv, registerOutputWindows);
}
