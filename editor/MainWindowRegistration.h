#pragma once

namespace editor
{

// Registers the main window under its name, so the start window can load it.
void registerMainWindow();

} // namespace editor
