#include "tables/TableText.h"

#include "platform/text/ByteText.h"
#include "platform/text/ChineseScript.h"
#include "platform/text/FullWidth.h"
#include "sheets/TextHelpers.h"

#include <algorithm>

namespace tables
{

namespace
{

const std::string kFullWidthSpace = "　";

} // namespace

std::vector<std::string> cutPieces(std::string_view text, std::size_t firstBytes,
                                   std::size_t furtherBytes)
{
    std::vector<std::string> pieces;
    std::size_t start = 0; // of the piece being filled
    std::size_t used = 0;
    std::size_t limit = firstBytes;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t n = 1;
        std::size_t weight = 1;
        if (lead >= 0x80) {
            n = std::min(text::utf8SequenceLength(lead), text.size() - i);
            weight = text::byteLength(text.substr(i, n));
        }
        if (used + weight > limit && i > start) {
            pieces.emplace_back(text.substr(start, i - start));
            start = i;
            used = 0;
            limit = furtherBytes;
        }
        used += weight;
        i += n;
    }
    if (i > start)
        pieces.emplace_back(text.substr(start));
    return pieces;
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find("\r\n", start);
        if (at == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, at - start));
        start = at + 2;
    }
}

std::string trimSpaces(std::string_view text)
{
    auto startsWithSpace = [](std::string_view t) {
        return !t.empty() &&
               (t.front() == ' ' || t.substr(0, kFullWidthSpace.size()) == kFullWidthSpace);
    };
    auto endsWithSpace = [](std::string_view t) {
        return !t.empty() && (t.back() == ' ' ||
                              (t.size() >= kFullWidthSpace.size() &&
                               t.substr(t.size() - kFullWidthSpace.size()) == kFullWidthSpace));
    };
    while (startsWithSpace(text))
        text.remove_prefix(text.front() == ' ' ? 1 : kFullWidthSpace.size());
    while (endsWithSpace(text))
        text.remove_suffix(text.back() == ' ' ? 1 : kFullWidthSpace.size());
    return std::string(text);
}

std::string tableTitle(std::string_view name, bool traditional)
{
    std::string kept;
    for (const std::string& ch : text::characters(sheets::oneLineText(name)))
        if (ch != " " && ch != kFullWidthSpace)
            kept += ch;
    return inScript(text::toFullWidth(kept), traditional);
}

std::string inScript(std::string_view text, bool traditional)
{
    return traditional ? text::convertToTraditional(text) : std::string(text);
}

std::string decimal(long long n)
{
    return std::to_string(n);
}

office::CellRange rangeOf(char firstColumn, int firstRow, char lastColumn, int lastRow)
{
    const int first = firstColumn - 'A' + 1;
    const int last = lastColumn - 'A' + 1;
    return {std::min(firstRow, lastRow), std::min(first, last), std::max(firstRow, lastRow),
            std::max(first, last)};
}

} // namespace tables
