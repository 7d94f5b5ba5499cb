#include "tables/TableRegistration.h"

#include "editor/MainWindow.h"
#include "editor/WindowNames.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "tables/FiveGenWindow.h"
#include "tables/ModernWindow.h"

namespace tables
{

namespace
{

template <typename Window, typename... Args> void runWindow(Args... args)
{
    Window window(args..., editor::MainWindow::current());
    ui::dialogs().execDialog(&window);
}

} // namespace

void registerTableWindows()
{
    namespace names = editor::names;
    ui::registerWindow(names::fiveGenVerticalWindow(), [] { runWindow<FiveGenWindow>(true); });
    ui::registerWindow(names::fiveGenHorizontalWindow(), [] { runWindow<FiveGenWindow>(false); });
    ui::registerWindow(names::modernVerticalWindow(), [] { runWindow<ModernWindow>(true); });
    ui::registerWindow(names::modernHorizontalWindow(), [] { runWindow<ModernWindow>(false); });
}

} // namespace tables
