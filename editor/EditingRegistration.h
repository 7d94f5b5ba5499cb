#pragma once

namespace editor {

// Registers the editing windows and operations the main window reaches:
// the member and directory dialogs, the add-members grid, the import, the five-generation
// check, the moves, deletion and the photo commands.
void registerEditingWindows();

} // namespace editor
