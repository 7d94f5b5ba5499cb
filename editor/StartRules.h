#pragma once

#include <cstddef>
#include <string>

namespace editor {

// What the start window's enter button finds in the three texts (trimmed
// by trimStartText first).
enum class StartTextsCheck {
    Ok,
    WrongLength, // empty location, name not 8 bytes or hall not 6 bytes
    UnsafeText,  // a path separator or a control character
    TooLong,     // the genealogy's folder name would pass the file system's limit
};

// Longest folder name the file systems in use accept, in bytes.
inline constexpr std::size_t kMaxFolderNameBytes = 255;

StartTextsCheck checkStartTexts(const std::string& location, const std::string& name,
                                const std::string& hall);

// A start text without blanks (also full-width ones) at either end.
std::string trimStartText(const std::string& text);

// The location part of a stored genealogy id: the id without its last 14
// bytes (8 of the name, 6 of the hall); empty for a shorter id.
std::string locationFromGenealogyId(const std::string& genealogyId);

} // namespace editor
