#pragma once

// Small text routines shared by the editor, the import and the outputs.
// Texts are UTF-8; they never fail and keep no state.

#include <string>
#include <string_view>
#include <vector>

namespace sheets
{

// The text with every single quote doubled, wrapped in single quotes.
std::string sqlQuote(std::string_view text);

// Appends the text's characters, in order, to `out`.
void splitCharacters(std::string_view text, std::vector<std::string>& out);

// Every run of 8 ASCII digits (YYYYMMDD; a longer run gives one group per 8
// digits, leftovers stay) becomes Chinese date words, e.g. 19491001 ->
// 一九四九年十月初一日. A group with a month outside 1..12 or a day outside
// 1..30 is left as it stands.
std::string convertDateWords(std::string_view text);

// A count in the register's style: 一 .. 九, 十, 十一 .. 十九, 廿, 廿一 .. 廿九,
// 卅, 卅一 .. 卅九, then ordinary numerals (四十, 一百 ..).
std::string formatCountNumeral(long long n);

// Keeps the Chinese characters; every other character becomes a full-width
// space, except an ASCII character standing last, which is dropped. Runs of
// spaces are then folded: "　　　" -> "　", then "　　" -> "　".
std::string keepHanziOnly(std::string_view text);

// The text with every line break (CR LF, a lone CR or LF) as CR LF and any
// other control character (a tab among them) as a full-width space, the way
// every output prints it.
std::string plainText(std::string_view text);

// The text as one printed line: plainText with every line break dropped, the
// lines joined with nothing between them.
std::string oneLineText(std::string_view text);

// True when the text holds a control character (a tab, a line break).
bool hasControlCharacter(std::string_view text);

// The text as stacked (vertical) cells print it, where every character takes
// a full line whatever its width: plainText with printable ASCII in full
// width. Every character but CR LF then counts two bytes, so a cut by bytes
// is a cut by printed characters.
std::string toStackedText(std::string_view text);

// The text as one line for a box that wraps on its own or is cut by bytes:
// every run of line breaks (CR LF, a lone CR or LF) becomes one full-width
// space, so that neither paragraph runs into the next nor a break takes the
// rest of a printed line; breaks at either end are dropped.
std::string lineBreaksAsSpaces(std::string_view text);

} // namespace sheets
