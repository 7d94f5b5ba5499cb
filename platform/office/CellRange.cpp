#include "platform/office/CellRange.h"

#include <algorithm>

namespace office
{

namespace
{

struct Corner {
    int row = 0;    // 0 when the part names no row
    int column = 0; // 0 when the part names no column
};

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One side of a reference: letters, digits, or letters followed by digits.
std::optional<Corner> parseCorner(std::string_view text, int lastRow)
{
    Corner corner;
    std::size_t i = 0;
    while (i < text.size() && text[i] == '$')
        ++i;
    std::int64_t column = 0;
    for (; i < text.size() && isLetter(text[i]); ++i) {
        column = column * 26 + ((text[i] | 0x20) - 'a' + 1);
        if (column > kMaxColumns)
            return std::nullopt;
    }
    if (i < text.size() && text[i] == '$')
        ++i;
    std::int64_t row = 0;
    const std::size_t digitsStart = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        row = row * 10 + (text[i] - '0');
        if (row > lastRow)
            return std::nullopt;
    }
    if (i != text.size() || (column == 0 && i == digitsStart))
        return std::nullopt;
    if (i > digitsStart && row == 0)
        return std::nullopt;
    corner.column = int(column);
    corner.row = int(row);
    return corner;
}

} // namespace

std::optional<CellRange> parseRange(std::string_view text, int lastRow)
{
    const std::size_t colon = text.find(':');
    const auto first = parseCorner(text.substr(0, colon), lastRow);
    if (!first)
        return std::nullopt;
    Corner second = *first;
    if (colon != std::string_view::npos) {
        const auto parsed = parseCorner(text.substr(colon + 1), lastRow);
        if (!parsed)
            return std::nullopt;
        second = *parsed;
    }
    const bool firstFull = first->row && first->column;
    const bool secondFull = second.row && second.column;
    CellRange range;
    if (firstFull && secondFull) {
        range = {first->row, first->column, second.row, second.column};
    } else if (colon == std::string_view::npos) {
        return std::nullopt; // "A" or "3" alone
    } else if (!first->row && !second.row && first->column && second.column) {
        range = {1, first->column, kMaxRows, second.column};
    } else if (!first->column && !second.column && first->row && second.row) {
        range = {first->row, 1, second.row, kMaxColumns};
    } else {
        return std::nullopt;
    }
    if (range.firstRow > range.lastRow)
        std::swap(range.firstRow, range.lastRow);
    if (range.firstColumn > range.lastColumn)
        std::swap(range.firstColumn, range.lastColumn);
    return range;
}

std::string columnName(int column)
{
    std::string letters;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        letters.insert(letters.begin(), char('A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

std::string rangeName(const CellRange& range)
{
    std::string name = columnName(range.firstColumn) + std::to_string(range.firstRow);
    if (!range.isSingleCell())
        name += ':' + columnName(range.lastColumn) + std::to_string(range.lastRow);
    return name;
}

} // namespace office
