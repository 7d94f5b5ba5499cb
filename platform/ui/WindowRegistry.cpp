#include "platform/ui/WindowRegistry.h"

#include <QHash>

namespace ui {

namespace {
QHash<QString, std::function<void()>>& registry()
{
    static QHash<QString, std::function<void()>> windows;
    return windows;
}
} // namespace

void registerWindow(const QString& name, std::function<void()> open)
{
    registry().insert(name, std::move(open));
}

void clearWindows()
{
    registry().clear();
}

bool isWindowRegistered(const QString& name)
{
    return registry().contains(name);
}

bool loadWindow(const QString& name)
{
    const auto it = registry().constFind(name);
    if (it == registry().constEnd())
        return false;
    const std::function<void()> open = it.value(); // the opener may re-register
    open();
    return true;
}

} // namespace ui
