#pragma once

#include <QGuiApplication>

namespace ui
{

// Shows the wait cursor while it lives, for work that may take more than a
// moment on the window thread. Nests.
class BusyCursor
{
  public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace ui
