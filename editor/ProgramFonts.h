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

// Name of the fontconfig file that installFontSubstitutes writes.
inline constexpr const char* kFontSubstitutesFile = "50-zongpu-font-substitutes.conf";

// Writes the fontconfig rules that replace the Chinese font names of the
// workbooks by the faces the preview draws them with (Song, Kai, Hei), so
// that LibreOffice and other programs of the user print them alike. The file
// is rewritten only when it is not a small regular file with that content;
// it is written beside under a new name and renamed into place. Returns
// false when it cannot be written (a folder of that name, for example).
bool installFontSubstitutes(const std::filesystem::path& fontconfigFolder);

// ~/.config/fontconfig/conf.d ($XDG_CONFIG_HOME/fontconfig/conf.d when set).
std::filesystem::path userFontconfigFolder();

} // namespace editor
