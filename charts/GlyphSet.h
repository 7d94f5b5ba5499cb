#pragma once

#include <string>
#include <string_view>

namespace charts
{

// The box-drawing characters of one line weight that the tree charts write in
// front of a member's generation and name. Each field is one character.
struct GlyphSet {
    std::string vertical;         // under an ancestor with a later sibling
    std::string horizontal;       // an only child
    std::string teeDown;          // first of several siblings below level 1
    std::string teeRight;         // a middle sibling
    std::string bottomLeftCorner; // the last sibling
    std::string topLeftCorner;    // the first of several level-1 members
    std::string marker;           // a level-1 member that stands alone

    bool operator==(const GlyphSet&) const = default;
};

// Heavy lines: ┃ ━ ┳ ┣ ┗ ┏ ◎
const GlyphSet& heavyGlyphs();

// Light lines: │ — ┯ ├ └ ┌ ◎
const GlyphSet& lightGlyphs();

// The set a line-weight box's text chooses: "粗" heavy, "细" light, any
// other text nothing.
const GlyphSet* glyphSetForWeight(std::string_view weight);

} // namespace charts
