#pragma once

#include <filesystem>

namespace editor {

// Copies every .ttf file of the program's fonts folder into the user's font
// folder when no file of that name is there, and registers the program's
// fonts for the running process. Failures are ignored. Returns the number of
// files copied.
int installProgramFonts(const std::filesystem::path& programFontsFolder,
                        const std::filesystem::path& userFontsFolder);

// ~/.local/share/fonts ($XDG_DATA_HOME/fonts when set).
std::filesystem::path userFontsFolder();

} // namespace editor
