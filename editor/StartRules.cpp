#include "editor/StartRules.h"

#include "platform/text/ByteText.h"

namespace editor {

StartTextsCheck checkStartTexts(const std::string& location, const std::string& name,
                                const std::string& hall)
{
    if (location.empty() || text::byteLength(name) != 8 || text::byteLength(hall) != 6)
        return StartTextsCheck::WrongLength;
    if (text::hasPathOrControlCharacter(location) || text::hasPathOrControlCharacter(name)
        || text::hasPathOrControlCharacter(hall))
        return StartTextsCheck::UnsafeText;
    if (location.size() + name.size() + hall.size() > kMaxFolderNameBytes)
        return StartTextsCheck::TooLong;
    return StartTextsCheck::Ok;
}

std::string trimStartText(const std::string& text)
{
    static const std::string fullWidthBlank = "\u3000";
    std::size_t first = 0;
    std::size_t last = text.size();
    for (bool moved = true; moved;) {
        moved = false;
        if (first < last && (text[first] == ' ' || text[first] == '\t')) {
            ++first;
            moved = true;
        } else if (text.compare(first, fullWidthBlank.size(), fullWidthBlank) == 0) {
            first += fullWidthBlank.size();
            moved = true;
        }
    }
    for (bool moved = true; moved;) {
        moved = false;
        if (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) {
            --last;
            moved = true;
        } else if (last >= first + fullWidthBlank.size() &&
                   text.compare(last - fullWidthBlank.size(), fullWidthBlank.size(),
                                fullWidthBlank) == 0) {
            last -= fullWidthBlank.size();
            moved = true;
        }
    }
    return text.substr(first, last - first);
}

std::string locationFromGenealogyId(const std::string& genealogyId)
{
    const std::size_t bytes = text::byteLength(genealogyId);
    return bytes <= 14 ? std::string() : text::leftBytes(genealogyId, bytes - 14);
}

} // namespace editor
