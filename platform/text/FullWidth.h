#pragma once

#include <string>
#include <string_view>

namespace text
{

// The text with its printable ASCII characters in their full-width forms: a
// blank becomes "　" (U+3000), '!' .. '~' become U+FF01 .. U+FF5E. Control
// characters (line breaks among them) and non-ASCII characters stay.
std::string toFullWidth(std::string_view utf8);

} // namespace text
