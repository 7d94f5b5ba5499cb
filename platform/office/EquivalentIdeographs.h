#pragma once

namespace office
{

// The unified ideograph that a CJK radical or stroke character (Kangxi
// radicals, radicals supplement, strokes) stands for; any other character
// is returned unchanged.
char32_t equivalentIdeograph(char32_t c);

} // namespace office
