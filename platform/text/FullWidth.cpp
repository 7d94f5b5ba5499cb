#include "platform/text/FullWidth.h"

namespace text
{

namespace
{
void appendUtf8(std::string& out, char32_t c)
{
    // Only code points of three UTF-8 bytes arrive here.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}
} // namespace

std::string toFullWidth(std::string_view utf8)
{
    auto printable = [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c >= 0x20 && c <= 0x7E;
    };
    // Each printable ASCII character becomes three bytes.
    std::size_t size = utf8.size();
    for (const char ch : utf8)
        if (printable(ch))
            size += 2;
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < utf8.size();) {
        // Everything else is copied a run at a time.
        std::size_t end = i;
        while (end < utf8.size() && !printable(utf8[end]))
            ++end;
        out.append(utf8.substr(i, end - i));
        if (end == utf8.size())
            break;
        const auto c = static_cast<unsigned char>(utf8[end]);
        appendUtf8(out, c == 0x20 ? U'\u3000' : static_cast<char32_t>(0xFF01 + (c - 0x21)));
        i = end + 1;
    }
    return out;
}

} // namespace text
