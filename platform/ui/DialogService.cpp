#include "platform/ui/DialogService.h"

#include "platform/ui/WidgetDialogService.h"

namespace ui {

namespace {
DialogService* g_installed = nullptr;
}

QString defaultCaption()
{
    return QStringLiteral("宗谱");
}

DialogService& dialogs()
{
    static WidgetDialogService widgetService;
    return g_installed ? *g_installed : widgetService;
}

void setDialogService(DialogService* service)
{
    g_installed = service;
}

} // namespace ui
