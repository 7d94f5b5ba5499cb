#pragma once

// Texts counted the way the genealogy's rules count them: one byte for an
// ASCII character and two for any other character (equal to GBK for every
// GBK character). Positions start at 1. A cut that would fall inside a
// character stops before it, so the character goes to the next piece.
// All texts are UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Byte weight of the text: 1 per ASCII character, 2 per other character.
std::size_t byteLength(std::string_view utf8);

// The first n bytes.
std::string leftBytes(std::string_view utf8, std::size_t n);

// The last n bytes.
std::string rightBytes(std::string_view utf8, std::size_t n);

// n bytes from byte position start (1-based); start below 1 counts as 1.
std::string midBytes(std::string_view utf8, std::size_t start, std::size_t n);

// The text's characters, each as its own UTF-8 string. Invalid bytes come out
// one by one.
std::vector<std::string> characters(std::string_view utf8);

// Length in bytes of the UTF-8 sequence that starts with this byte (1 for an
// invalid lead byte).
std::size_t utf8SequenceLength(unsigned char lead);

// The code point at the start of the text (U+FFFD for an invalid sequence).
char32_t firstCodePoint(std::string_view utf8);

// True for every CJK unified ideograph, extensions and compatibility
// ideographs included.
bool isHanzi(char32_t c);

// True for a path separator ('/' or '\') and for C0, DEL and C1 controls.
bool isPathOrControl(char32_t c);

// True when the text holds a path separator ('/' or '\') or a control character.
bool hasPathOrControlCharacter(std::string_view utf8);

} // namespace text
