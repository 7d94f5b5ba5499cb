#pragma once

namespace calendar_window
{

// Registers this module's windows with the window registry, so that the main
// window's menu items and toolbar buttons that open them come alive.
void registerCalendarWindows();

} // namespace calendar_window
