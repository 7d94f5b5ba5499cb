#include "calendar/CalendarText.h"

#include <charconv>

namespace zongpu::calendar
{

int byteLength(std::string_view text)
{
    int n = 0;
    for (unsigned char c : text) {
        if (c < 0x80)
            n += 1;
        else if ((c & 0xC0) != 0x80)
            n += 2;
    }
    return n;
}

std::string_view firstCharacter(std::string_view text)
{
    if (text.empty())
        return text;
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        ++n;
    return text.substr(0, n);
}

std::string decimalText(double value)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

} // namespace zongpu::calendar
