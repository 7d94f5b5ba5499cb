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
    return StartTextsCheck::Ok;
}

std::string locationFromGenealogyId(const std::string& genealogyId)
{
    const std::size_t bytes = text::byteLength(genealogyId);
    return bytes <= 14 ? std::string() : text::leftBytes(genealogyId, bytes - 14);
}

} // namespace editor
