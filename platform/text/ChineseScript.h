#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

// Simplified to traditional characters, phrase-aware. A round trip is not
// always the identity. Returns the text unchanged when the converter's data
// cannot be loaded.
std::string convertToTraditional(std::string_view utf8);

// Traditional to simplified characters, phrase-aware.
std::string convertToSimplified(std::string_view utf8);

// Many texts at once (much faster than one call each); the result has one
// text for each given one, in order.
std::vector<std::string> convertToSimplified(const std::vector<std::string>& utf8);

} // namespace text
