#pragma once

#include <string>
#include <string_view>

namespace zongpu::calendar
{

// Length of a UTF-8 text counted 1 for an ASCII character and 2 for any
// other character (the byte count of the legacy encoding).
int byteLength(std::string_view text);

// The first UTF-8 character of a text (empty for an empty text).
std::string_view firstCharacter(std::string_view text);

// A real written as the shortest decimal text that reads back the same.
std::string decimalText(double value);

} // namespace zongpu::calendar
