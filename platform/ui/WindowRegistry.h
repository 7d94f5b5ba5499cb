#pragma once

#include <QString>
#include <functional>

namespace ui {

// The one place where windows built by other parts of the program are loaded
// by name. A command whose window is not registered is disabled.

// Registers (or replaces) the opener of a window.
void registerWindow(const QString& name, std::function<void()> open);

// Removes every registration (tests).
void clearWindows();

bool isWindowRegistered(const QString& name);

// Runs the opener; returns false when the window is not registered.
bool loadWindow(const QString& name);

} // namespace ui
