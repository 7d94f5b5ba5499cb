#pragma once

namespace tables
{

// Registers this module's windows with the window registry, so that the main
// window's menu items and toolbar buttons that open them come alive.
void registerTableWindows();

} // namespace tables
