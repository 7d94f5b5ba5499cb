#pragma once

#include <string>

namespace editor {

// What the start window's enter button finds in the three texts.
enum class StartTextsCheck {
    Ok,
    WrongLength, // empty location, name not 8 bytes or hall not 6 bytes
    UnsafeText,  // a path separator or a control character
};

StartTextsCheck checkStartTexts(const std::string& location, const std::string& name,
                                const std::string& hall);

// The location part of a stored genealogy id: the id without its last 14
// bytes (8 of the name, 6 of the hall); empty for a shorter id.
std::string locationFromGenealogyId(const std::string& genealogyId);

} // namespace editor
