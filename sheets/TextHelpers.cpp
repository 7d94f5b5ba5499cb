/*
 * Shapes text for sheet output and queries. It quotes text for SQL, splits text into characters,
 * turns 8-digit date groups and counts into numeral words, keeps only Hanzi, and replaces control
 * characters and line breaks so that a cell prints as intended. plainText and oneLineText share
 * withPlainControls and differ only in what a line break becomes; toStackedText builds on
 * plainText.
 */
#include "sheets/TextHelpers.h"

#include "platform/text/ByteText.h"
#include "platform/text/ChineseNumerals.h"
#include "platform/text/FullWidth.h"

#include <algorithm>

namespace sheets
{

namespace
{

const char* const kFullSpace = "　";

// Replaces non-overlapping matches left to right, each search starting where the previous match
// ended.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

// Months 1, 10, 11 and 12 have their own words; months outside 1..12 give "", which makes
// dateWords reject the group.
std::string monthWord(int m)
{
    switch (m) {
    case 1:
        return "正月";
    case 10:
        return "十月";
    case 11:
        return "冬月";
    case 12:
        return "腊月";
    default:
        return (m >= 2 && m <= 9) ? text::chineseNumerals(m) + "月" : std::string();
    }
}

// Days outside 1..30, such as 00 or 31, give "".
std::string dayWord(int d)
{
    if (d >= 1 && d <= 9)
        return "初" + text::chineseNumerals(d) + "日";
    if (d == 10)
        return "初十日";
    if (d >= 11 && d <= 19)
        return text::rightBytes(text::chineseNumerals(d), 4) + "日";
    if (d == 20)
        return "廿日";
    if (d >= 21 && d <= 29)
        return text::chineseNumerals(d) + "日";
    if (d == 30)
        return "卅日";
    return {};
}

// Date words of an 8-digit group, or "" when its month or day has no word.
std::string dateWords(const std::string& group)
{
    // Each of the four year digits becomes its own numeral, digit by digit, rather than the year
    // being read as one number.
    std::string year;
    for (int i = 0; i < 4; ++i)
        year += text::chineseNumerals(group[std::size_t(i)] - '0');
    const std::string month = monthWord(std::stoi(group.substr(4, 2)));
    const std::string day = dayWord(std::stoi(group.substr(6, 2)));
    if (month.empty() || day.empty())
        return {};
    return year + "年" + month + day;
}

} // namespace

// Doubles each single quote and wraps the text in quotes, so ab'c becomes 'ab''c'.
std::string sqlQuote(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (const char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    quoted += '\'';
    return quoted;
}

// Appends to out without clearing it.
void splitCharacters(std::string_view text, std::vector<std::string>& out)
{
    for (std::string& c : text::characters(text))
        out.push_back(std::move(c));
}

std::string convertDateWords(std::string_view input)
{
    std::string result(input);
    if (result.empty())
        return result;
    std::vector<std::string> chars;
    splitCharacters(input, chars);
    std::vector<std::string> groups;
    std::string buffer;
    for (const std::string& c : chars) {
        // Runs of ASCII digits are cut into 8-digit groups, and any other character restarts the
        // buffer. A 12-digit run yields one group and drops its last four digits; a 16-digit run
        // yields two groups.
        if (c.size() == 1 && c[0] >= '0' && c[0] <= '9') {
            buffer += c;
            if (buffer.size() == 8) {
                groups.push_back(buffer);
                buffer.clear();
            }
        } else {
            buffer.clear();
        }
    }
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        const std::string words = dateWords(*it);
        if (words.empty())
            continue;
        // Each group replaces the first remaining occurrence of its digits; a group with no month
        // or day word stays as digits.
        const std::size_t at = result.find(*it);
        if (at == std::string::npos)
            continue;
        result.replace(at, it->size(), words);
    }
    return result;
}

std::string formatCountNumeral(long long n)
{
    // Below 10 and from 40 up, the plain numeral is returned. 10, 20 and 30 have single words,
    // 11–19 keep the numeral's last four bytes, and 21–29 and 31–39 append its last two bytes.
    if (n < 10)
        return text::chineseNumerals(n);
    if (n == 10)
        return "十";
    if (n <= 19)
        return text::rightBytes(text::chineseNumerals(n), 4);
    if (n == 20)
        return "廿";
    if (n <= 29)
        return "廿" + text::rightBytes(text::chineseNumerals(n), 2);
    if (n == 30)
        return "卅";
    if (n <= 39)
        return "卅" + text::rightBytes(text::chineseNumerals(n), 2);
    return text::chineseNumerals(n);
}

std::string keepHanziOnly(std::string_view input)
{
    const std::vector<std::string> chars = text::characters(input);
    std::string out;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const std::string& c = chars[i];
        const bool last = i + 1 == chars.size();
        if (last && c.size() == 1)
            break; // a single byte standing last is never examined
        // Every character that is not Hanzi becomes one full-width space.
        if (text::isHanzi(text::firstCodePoint(c)))
            out += c;
        else
            out += kFullSpace;
    }
    // Triples are collapsed before pairs. Four spaces become two after the first pass and then
    // one; five become three and then two.
    out = replaceAll(out, "　　　", kFullSpace);
    return replaceAll(out, "　　", kFullSpace);
}

namespace
{

bool isControl(char c)
{
    // The unsigned cast keeps the bytes of multi-byte UTF-8 characters, which are all 0x80 or
    // above, from counting as controls.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// plainText, with each line break written as `lineBreak`.
std::string withPlainControls(std::string_view text, std::string_view lineBreak)
{
    std::string plain;
    plain.reserve(text.size());
    // Runs of non-control bytes are copied whole. CR, LF or CRLF each become one lineBreak, so
    // "a\r\nb" gives a, lineBreak, b; any other control becomes a full-width space.
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t end = i;
        while (end < text.size() && !isControl(text[end]))
            ++end;
        plain.append(text.substr(i, end - i));
        if (end == text.size())
            break;
        i = end;
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            plain += lineBreak;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            plain += kFullSpace;
        }
    }
    return plain;
}

} // namespace

std::string plainText(std::string_view text)
{
    return withPlainControls(text, "\r\n");
}

std::string oneLineText(std::string_view text)
{
    // With an empty lineBreak, lines are joined directly, so "a\nb" becomes "ab".
    return withPlainControls(text, {});
}

bool hasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), isControl);
}

std::string toStackedText(std::string_view text)
{
    // The control characters are replaced before the text is widened.
    return text::toFullWidth(plainText(text));
}

std::string lineBreaksAsSpaces(std::string_view text)
{
    auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    std::string out;
    out.reserve(text.size());
    // The runs between breaks, a full-width space between two of them.
    for (std::size_t start = 0;;) {
        // Leading, trailing and repeated breaks add nothing, so "\na\r\n\nb\n" gives a, one
        // full-width space, then b.
        while (start < text.size() && isBreak(text[start]))
            ++start;
        if (start == text.size())
            return out;
        std::size_t end = start;
        while (end < text.size() && !isBreak(text[end]))
            ++end;
        if (!out.empty())
            out += kFullSpace;
        out.append(text.substr(start, end - start));
        start = end;
    }
}

} // namespace sheets
