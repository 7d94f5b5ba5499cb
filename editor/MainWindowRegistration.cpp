#include "editor/MainWindowRegistration.h"

#include "editor/MainWindow.h"
#include "editor/WindowNames.h"
#include "platform/ui/WindowRegistry.h"

namespace editor
{

void registerMainWindow()
{
    ui::registerWindow(names::mainWindow(), [] { MainWindow::open(); });
}

} // namespace editor
