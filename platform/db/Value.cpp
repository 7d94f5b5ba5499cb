/*
 * Converts and orders variant database values. Reals become text through std::to_chars and become
 * integers by truncation with clamping, and texts become integers by scanning their leading
 * digits. The comparison ranks NULL below numbers below texts before it compares within a rank.
 */
#include "platform/db/Value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace db
{

namespace
{

std::string realText(double value)
{
    if (std::isnan(value))
        return "NaN";
    char buffer[64];
    // 64 bytes are more than the shortest round-trip form of any double needs, so to_chars cannot
    // run out of room here.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

long long realInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // Converted to double, the maximum rounds up to 2^63. So value >= high catches every double
    // above the range before the cast, which would otherwise be undefined.
    constexpr double low = static_cast<double>(std::numeric_limits<long long>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<long long>::max());
    if (value <= low)
        return std::numeric_limits<long long>::min();
    if (value >= high)
        return std::numeric_limits<long long>::max();
    return static_cast<long long>(value);
}

} // namespace

std::string valueText(const Value& value)
{
    if (const auto* i = std::get_if<long long>(&value))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value))
        return realText(*d);
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    return {};
}

int compareValues(const Value& a, const Value& b)
{
    // NULL, number, text
    auto rank = [](const Value& v) { return v.index() == 0 ? 0 : v.index() == 3 ? 2 : 1; };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 2) {
        const int c = std::get<std::string>(a).compare(std::get<std::string>(b)); // as memcmp
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (ra == 0)
        return 0;
    // Two integers compare exactly without conversion. Any mix with a real goes through long
    // double: 3 against 2.5 compares 3.0L with 2.5L and gives 1.
    if (const auto* i = std::get_if<long long>(&a))
        if (const auto* j = std::get_if<long long>(&b))
            return *i < *j ? -1 : *i > *j ? 1 : 0;
    // A long double holds every long long exactly.
    auto number = [](const Value& v) {
        const auto* i = std::get_if<long long>(&v);
        return i ? static_cast<long double>(*i) : static_cast<long double>(std::get<double>(v));
    };
    const long double x = number(a), y = number(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

long long valueInteger(const Value& value)
{
    if (const auto* i = std::get_if<long long>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return realInteger(*d);
    if (const auto* s = std::get_if<std::string>(&value))
        return leadingInteger(*s);
    return 0;
}

long long leadingInteger(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr long long limit = std::numeric_limits<long long>::max();
    long long result = 0;
    bool clamped = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // This tests for overflow before multiplying. With result 922337203685477580, digit 8
        // stops here because (max - 8) / 10 is 922337203685477579, while digit 7 passes and gives
        // exactly max.
        if (result > (limit - digit) / 10) {
            clamped = true;
            break;
        }
        result = result * 10 + digit;
    }
    if (clamped)
        return negative ? std::numeric_limits<long long>::min() : limit;
    // With no digits, result stays 0, so "-" or "abc" gives 0.
    return negative ? -result : result;
}

} // namespace db
