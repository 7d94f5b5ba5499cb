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
    std::string out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0x20)
            appendUtf8(out, U'\u3000');
        else if (c >= 0x21 && c <= 0x7E)
            appendUtf8(out, static_cast<char32_t>(0xFF01 + (c - 0x21)));
        else
            out.push_back(ch);
    }
    return out;
}

} // namespace text
