#include "charts/GlyphSet.h"

namespace charts
{

const GlyphSet& heavyGlyphs()
{
    static const GlyphSet set{"┃", "━", "┳", "┣", "┗", "┏", "◎"};
    return set;
}

const GlyphSet& lightGlyphs()
{
    static const GlyphSet set{"│", "—", "┯", "├", "└", "┌", "◎"};
    return set;
}

const GlyphSet* glyphSetForWeight(std::string_view weight)
{
    if (weight == "粗")
        return &heavyGlyphs();
    if (weight == "细")
        return &lightGlyphs();
    return nullptr;
}

} // namespace charts
