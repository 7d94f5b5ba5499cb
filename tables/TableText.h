#pragma once

// Text shaping shared by the lineage tables. Texts are UTF-8 and counted in
// bytes the register's way (text/ByteText): 1 for ASCII, 2 for the rest.

#include "sheets/SheetHelpers.h"

#include <string>
#include <string_view>
#include <vector>

namespace tables
{

// Cuts the text into consecutive pieces: the first of at most `firstBytes`
// bytes, every further one of at most `furtherBytes`. A character never
// straddles two pieces: one that would go past the limit starts the next
// piece. Nothing is dropped; an empty text gives no piece.
std::vector<std::string> cutPieces(std::string_view text, std::size_t firstBytes,
                                   std::size_t furtherBytes);

// The text split at every CR LF pair (a lone CR or LF stays in its line).
std::vector<std::string> splitLines(std::string_view text);

// The text without blanks and full-width spaces at either end.
std::string trimSpaces(std::string_view text);

// A directory's name as a table prints it: on one line, without blanks,
// tabs and full-width spaces, in full-width characters, traditional when
// asked.
std::string tableTitle(std::string_view name, bool traditional);

// The text in traditional characters when asked, else unchanged.
std::string inScript(std::string_view text, bool traditional);

// Decimal text of a number.
std::string decimal(long long n);

// "B12" and "B12:C13" range texts.
using sheets::area;
using sheets::cell;

// The same ranges of single-letter columns, parsed.
office::CellRange rangeOf(char firstColumn, int firstRow, char lastColumn, int lastRow);
inline office::CellRange rangeOf(char column, int row)
{
    return rangeOf(column, row, column, row);
}

} // namespace tables
