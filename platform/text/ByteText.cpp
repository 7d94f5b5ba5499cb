#include "platform/text/ByteText.h"

namespace text {

std::size_t utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

namespace {

// Length of the character at i, never running past the end.
std::size_t charLengthAt(std::string_view s, std::size_t i)
{
    std::size_t len = utf8SequenceLength(static_cast<unsigned char>(s[i]));
    if (i + len > s.size())
        return 1;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return len;
}

std::size_t weightAt(std::string_view s, std::size_t i)
{
    return static_cast<unsigned char>(s[i]) < 0x80 ? 1 : 2;
}

// Offset in s of the character boundary reached after at most n bytes of weight.
std::size_t offsetAfterBytes(std::string_view s, std::size_t n)
{
    std::size_t i = 0;
    std::size_t weight = 0;
    while (i < s.size()) {
        const std::size_t w = weightAt(s, i);
        if (weight + w > n)
            break;
        weight += w;
        i += charLengthAt(s, i);
    }
    return i;
}

} // namespace

std::size_t byteLength(std::string_view s)
{
    std::size_t weight = 0;
    for (std::size_t i = 0; i < s.size(); i += charLengthAt(s, i))
        weight += weightAt(s, i);
    return weight;
}

std::string leftBytes(std::string_view s, std::size_t n)
{
    return std::string(s.substr(0, offsetAfterBytes(s, n)));
}

std::string rightBytes(std::string_view s, std::size_t n)
{
    const std::size_t total = byteLength(s);
    if (n >= total)
        return std::string(s);
    return std::string(s.substr(offsetAfterBytes(s, total - n)));
}

std::string midBytes(std::string_view s, std::size_t start, std::size_t n)
{
    if (start < 1)
        start = 1;
    const std::size_t from = offsetAfterBytes(s, start - 1);
    const std::size_t to = offsetAfterBytes(s, start - 1 + n);
    return std::string(s.substr(from, to - from));
}

std::vector<std::string> characters(std::string_view s)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = charLengthAt(s, i);
        out.emplace_back(s.substr(i, len));
        i += len;
    }
    return out;
}

char32_t firstCodePoint(std::string_view s)
{
    if (s.empty())
        return 0;
    const std::size_t len = charLengthAt(s, 0);
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (len == 1)
        return b0 < 0x80 ? char32_t(b0) : char32_t(0xFFFD);
    char32_t c = b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    return c;
}

bool isHanzi(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF)      // unified ideographs
           || (c >= 0x3400 && c <= 0x4DBF)   // extension A
           || (c >= 0x20000 && c <= 0x2EBEF) // extensions B to F (and I)
           || (c >= 0x30000 && c <= 0x323AF) // extensions G and H
           || (c >= 0xF900 && c <= 0xFAFF)   // compatibility ideographs
           || (c >= 0x2F800 && c <= 0x2FA1F);
}

bool isPathOrControl(char32_t c)
{
    return c == U'/' || c == U'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool hasPathOrControlCharacter(std::string_view s)
{
    for (std::size_t i = 0; i < s.size(); i += charLengthAt(s, i))
        if (isPathOrControl(firstCodePoint(s.substr(i))))
            return true;
    return false;
}

} // namespace text
