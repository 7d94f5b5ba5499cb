#include "biographies/BiographyRegistration.h"

#include "biographies/BiographyWindow.h"
#include "biographies/RegisterSheetWindow.h"
#include "biographies/StatisticsWindow.h"
#include "editor/WindowNames.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>

namespace biographies
{

namespace
{

template <typename Window, typename... Args> void runWindow(Args... args)
{
    Window window(args..., QApplication::activeWindow());
    ui::dialogs().execDialog(&window);
}

} // namespace

void registerBiographyWindows()
{
    namespace names = editor::names;
    ui::registerWindow(names::biographyRowsWindow(),
                       [] { runWindow<BiographyWindow>(BiographyLayout::Rows); });
    ui::registerWindow(names::biographyHorizontalWindow(),
                       [] { runWindow<BiographyWindow>(BiographyLayout::Horizontal); });
    ui::registerWindow(names::biographyVerticalWindow(),
                       [] { runWindow<BiographyWindow>(BiographyLayout::Vertical); });
    ui::registerWindow(names::statisticsWindow(), [] { runWindow<StatisticsWindow>(); });
    ui::registerWindow(names::registerSheetWindow(), [] { runWindow<RegisterSheetWindow>(); });
}

} // namespace biographies
