/*
 * Turns numbers into display text. generalNumberText rounds to 15 significant digits and then
 * chooses between plain and exponent notation. The NumberFormat constructor splits a code into
 * sections. parseSection turns each section into literal, placeholder, point, percent and exponent
 * tokens, decides what each comma does, and flags features it cannot show. text picks a section by
 * the value's sign, and render fills that section's placeholders from rounded decimal digits.
 * Unsupported, General and non-finite cases fall back to generalNumberText.
 */
#include "platform/office/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace office
{

namespace
{

// |value| rounded to 15 significant digits: digits[0].digits[1..14] x 10^exponent.
struct Digits {
    std::string digits;
    int exponent = 0;
};

Digits decimalDigits(double magnitude)
{
    char buffer[64];
    // "%.14e" yields one digit, a point, 14 digits, 'e' and a signed exponent. For 1234.5 it gives
    // "1.23450000000000e+03": digits "123450000000000", exponent 3 read from position 17 by atoi.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(magnitude));
    Digits d;
    d.digits = std::string(1, buffer[0]) + std::string(buffer + 2, 14);
    d.exponent = std::atoi(buffer + 17);
    return d;
}

// Significant digits without trailing zeros (at least one).
std::size_t significant(const Digits& d)
{
    std::size_t n = d.digits.size();
    // "120000000000000" gives 2.
    while (n > 1 && d.digits[n - 1] == '0')
        --n;
    return n;
}

// The digits as a whole part (no leading zeros, empty for 0) and `decimals`
// fraction digits, rounded half away from zero.
void fixedDigits(const Digits& d, int decimals, std::string* whole, std::string* fraction)
{
    const int top = std::max(d.exponent, 0);
    std::string all;
    // Positions run from 10^top down to 10^-decimals, and those outside the digits read as '0'.
    // Values below 1 still get a units digit, which is stripped later.
    for (int x = top; x >= -decimals; --x) {
        const int i = d.exponent - x;
        all += i >= 0 && i < int(d.digits.size()) ? d.digits[std::size_t(i)] : '0';
    }
    const int next = d.exponent + decimals + 1;
    // Only the first dropped digit decides. For 1.25 with 1 decimal, all is "12" and next is '5',
    // giving "13": whole "1", fraction "3".
    if (next >= 0 && next < int(d.digits.size()) && d.digits[std::size_t(next)] >= '5') {
        int i = int(all.size()) - 1;
        // Carries ripple left through nines. If every digit is 9, a '1' is prepended: 9.96 with 1
        // decimal gives "100", so whole "10" and fraction "0".
        for (; i >= 0 && all[std::size_t(i)] == '9'; --i)
            all[std::size_t(i)] = '0';
        if (i >= 0)
            ++all[std::size_t(i)];
        else
            all.insert(all.begin(), '1');
    }
    *fraction = all.substr(all.size() - std::size_t(decimals));
    std::string w = all.substr(0, all.size() - std::size_t(decimals));
    const auto first = w.find_first_not_of('0');
    *whole = first == std::string::npos ? std::string() : w.substr(first);
}

std::string exponentText(int exponent, int minimumDigits)
{
    // The sign is left to callers; exponent 5 with minimum 3 gives "005".
    std::string digits = std::to_string(std::abs(exponent));
    if (int(digits.size()) < minimumDigits)
        digits.insert(0, std::size_t(minimumDigits) - digits.size(), '0');
    return digits;
}

// Bytes of the UTF-8 character that starts at `at`.
std::size_t characterLength(std::string_view s, std::size_t at)
{
    const auto c = static_cast<unsigned char>(s[at]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The length is clipped at the end of the string, so a truncated character never reaches past
    // it.
    return std::min(n, s.size() - at);
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

bool containsNoCase(std::string_view s, std::string_view part)
{
    for (std::size_t i = 0; i + part.size() <= s.size(); ++i)
        if (startsWithNoCase(s.substr(i), part))
            return true;
    return false;
}

// The sections of a code, split at ';' outside quotes, brackets and escapes.
std::vector<std::string_view> sectionsOf(std::string_view code)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        // Quoted and bracketed text is skipped so a ';' inside it does not split. An unclosed
        // quote or bracket runs to the end.
        if (c == '"') {
            const auto end = code.find('"', i + 1);
            i = end == std::string_view::npos ? code.size() : end;
        } else if (c == '[') {
            const auto end = code.find(']', i + 1);
            i = end == std::string_view::npos ? code.size() : end;
        } else if (c == '\\' || c == '_' || c == '*') {
            // Skipping one byte is enough: the remaining bytes of a multibyte UTF-8 character are
            // never ';'.
            ++i;
        } else if (c == ';') {
            out.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is always added, so "" gives one empty section and "0;" gives two.
    out.push_back(code.substr(std::min(start, code.size())));
    return out;
}

} // namespace

std::string generalNumberText(double value)
{
    if (std::isnan(value))
        return "#NUM!";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";
    const std::string sign = value < 0 ? "-" : "";
    const double magnitude = std::fabs(value);
    // From 1e15 up to 2^53, whole numbers are printed in full, so 1234567890123456 keeps all 16
    // digits instead of being rounded to 15.
    if (magnitude < 9007199254740992.0 && magnitude >= 1e15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", std::nearbyint(magnitude));
        return sign + buffer;
    }
    const Digits d = decimalDigits(magnitude);
    const std::size_t n = significant(d);
    const int p = d.exponent;
    // Plain notation is used down to 0.0001, and down to 1e-9 when at most 16 fraction digits
    // result. For 1.5e-7, n is 2 and p is -7, giving 2 - 1 + 7 = 8, so "0.00000015". Twelve
    // significant digits at 1e-9 need 20 and switch to an exponent.
    const bool plain = magnitude < 1e15 && (p >= -4 || (p >= -9 && int(n) - 1 - p <= 16));
    if (plain) {
        std::string out;
        if (p >= 0) {
            for (int i = 0; i <= p; ++i)
                out += std::size_t(i) < n ? d.digits[std::size_t(i)] : '0';
            if (n > std::size_t(p) + 1) {
                out += '.';
                out.append(d.digits, std::size_t(p) + 1, n - std::size_t(p) - 1);
            }
        } else {
            // With p = -3 and digits "125", this gives "0.00125".
            out = "0." + std::string(std::size_t(-p - 1), '0') + d.digits.substr(0, n);
        }
        return sign + out;
    }
    std::string out = d.digits.substr(0, 1);
    if (n > 1) {
        out += '.';
        out.append(d.digits, 1, n - 1);
    }
    // Exponents get at least three digits when positive and two when negative: 4.3e17 gives
    // "E+017" and 1e-10 gives "E-10".
    return sign + out + (p < 0 ? "E-" : "E+") + exponentText(p, p < 0 ? 2 : 3);
}

NumberFormat::NumberFormat(std::string_view code) : m_code(code)
{
    const auto sections = sectionsOf(code);
    if (sections.size() == 1) {
        std::string_view only = sections.front();
        while (!only.empty() && only.front() == ' ')
            only.remove_prefix(1);
        while (!only.empty() && only.back() == ' ')
            only.remove_suffix(1);
        // An empty code or a lone "General" in any case, surrounded by spaces, leaves no sections,
        // so isGeneral holds and text uses General output. The exact length check sends "General0"
        // through parsing instead.
        if (only.empty() || (only.size() == 7 && startsWithNoCase(only, "general")))
            return;
    }
    // A fourth section is for text cells.
    for (std::size_t i = 0; i < sections.size() && i < 3; ++i)
        m_sections.push_back(parseSection(sections[i]));
}

NumberFormat NumberFormat::unsupportedFormat(std::string code)
{
    // Without sections and with m_supported false, text uses General output while code() still
    // reports the name.
    NumberFormat format;
    format.m_code = std::move(code);
    format.m_supported = false;
    return format;
}

NumberFormat::Section NumberFormat::parseSection(std::string_view code)
{
    Section section;
    auto& tokens = section.tokens;
    auto literal = [&](std::string_view text) {
        // Adjacent literal pieces merge, but a comma stays in its own token so the comma pass can
        // find it by index and drop it.
        if (!tokens.empty() && tokens.back().kind == Token::Literal && tokens.back().text != ",")
            tokens.back().text += text;
        else
            tokens.push_back({Token::Literal, std::string(text)});
    };
    bool point = false;
    bool exponent = false;
    std::vector<std::size_t> commas;
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (c == '"') {
            const auto end = code.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? code.size() : end;
            literal(code.substr(i + 1, stop - i - 1));
            // An unclosed quote takes the rest of the section as literal text, and i moves past
            // the end, which stops the loop.
            i = stop + 1;
        } else if (c == '\\' && i + 1 < code.size()) {
            const std::size_t n = characterLength(code, i + 1);
            literal(code.substr(i + 1, n));
            i += 1 + n;
        } else if ((c == '_' || c == '*') && i + 1 < code.size()) {
            // A blank as wide as the next character; a fill to the column's width.
            if (c == '_')
                literal(" ");
            // A '*' fill emits nothing. Skipping by characterLength keeps a multibyte fill or
            // blank character from being split.
            i += 1 + characterLength(code, i + 1);
        } else if (c == '[') {
            const auto end = code.find(']', i + 1);
            if (end == std::string_view::npos) {
                m_supported = false;
                break;
            }
            const std::string_view inside = code.substr(i + 1, end - i - 1);
            if (!inside.empty() && inside.front() == '$') {
                const auto dash = inside.find('-');
                // Only the text between '$' and the first '-' is shown, as the currency symbol.
                // With no '-', everything after '$' is shown.
                literal(inside.substr(1, dash == std::string_view::npos ? inside.npos : dash - 1));
            } else if (!inside.empty() &&
                       (inside.front() == '<' || inside.front() == '>' || inside.front() == '=')) {
                m_supported = false; // a condition
            } else if (containsNoCase(inside, "dbnum") || containsNoCase(inside, "natnum")) {
                m_supported = false; // Chinese numerals
            }
            // Colour names and other brackets add no output.
            i = end + 1;
        } else if (c == '0' || c == '#' || c == '?') {
            tokens.push_back({Token::Digit, std::string(1, c)});
            ++i;
        } else if (c == '.' && !point && !exponent) {
            point = true;
            tokens.push_back({Token::Point, "."});
            ++i;
        } else if (c == ',') {
            // The comma's token index is recorded now and resolved after the whole section is
            // known, because its role depends on what follows.
            commas.push_back(tokens.size());
            tokens.push_back({Token::Literal, ","});
            ++i;
        } else if (c == '%') {
            // A percent shows the value times 100, applied in render as +2 on the decimal
            // exponent; "0%%" adds 4.
            section.scale += 2;
            tokens.push_back({Token::Percent, "%"});
            ++i;
        } else if ((c == 'E' || c == 'e') && i + 1 < code.size() &&
                   (code[i + 1] == '+' || code[i + 1] == '-') && !exponent) {
            exponent = true;
            tokens.push_back({Token::Exponent, std::string(1, code[i + 1])});
            i += 2;
        } else if (startsWithNoCase(code.substr(i), "general")) {
            tokens.push_back({Token::General, {}});
            i += 7;
        } else if (c == '@') {
            tokens.push_back({Token::General, {}});
            ++i;
        } else {
            if (c == '/')
                m_supported = false; // a fraction
            const std::size_t n = characterLength(code, i);
            literal(code.substr(i, n));
            i += n;
        }
    }
    // A comma between two integer placeholders groups thousands; one after
    // the last integer placeholder divides by a thousand.
    auto isDigit = [&](std::size_t k) {
        return k < tokens.size() && tokens[k].kind == Token::Digit;
    };
    std::vector<bool> drop(tokens.size(), false);
    // Indices in commas refer to tokens before any removal, so drops are only marked here and
    // applied afterwards.
    for (const std::size_t k : commas) {
        bool integerPart = true;
        for (std::size_t j = 0; j < k; ++j)
            if (tokens[j].kind == Token::Point || tokens[j].kind == Token::Exponent)
                integerPart = false;
        // Commas after a point or exponent, or at the very start, stay as literal text.
        if (!integerPart || k == 0)
            continue;
        std::size_t before = k;
        // A run of commas looks back past itself to the placeholder before the run. In "0,," both
        // commas find the '0', neither has digits after it, and the scale drops by 6, so 1234567
        // shows as "1". If before reaches 0, before - 1 wraps to the largest size_t and isDigit
        // rejects it.
        while (before > 0 && tokens[before - 1].kind == Token::Literal &&
               tokens[before - 1].text == ",")
            --before;
        if (!isDigit(before - 1))
            continue;
        // In "#,##0" the comma sits between two placeholders, so it sets grouping and is removed.
        if (isDigit(k + 1)) {
            section.grouping = true;
            drop[k] = true;
            continue;
        }
        bool digitsAfter = false;
        for (std::size_t j = k + 1; j < tokens.size(); ++j) {
            if (tokens[j].kind == Token::Point || tokens[j].kind == Token::Exponent)
                break;
            digitsAfter = digitsAfter || tokens[j].kind == Token::Digit;
        }
        // A comma with placeholders later but not directly after it, as in "0,\"x\"0", stays as
        // literal text.
        if (!digitsAfter) {
            section.scale -= 3;
            drop[k] = true;
        }
    }
    std::vector<Token> kept;
    for (std::size_t k = 0; k < tokens.size(); ++k)
        if (!drop[k])
            kept.push_back(std::move(tokens[k]));
    tokens = std::move(kept);
    if (exponent) {
        int integerDigits = 0;
        for (const Token& t : tokens) {
            if (t.kind == Token::Point || t.kind == Token::Exponent)
                break;
            integerDigits += t.kind == Token::Digit ? 1 : 0;
        }
        // Exactly one integer placeholder is required ("0.00E+00"); "##0.0E+0" has three and is
        // flagged.
        if (integerDigits != 1)
            m_supported = false; // engineering notation
    }
    return section;
}

std::string NumberFormat::render(const Section& section, double magnitude)
{
    int wholeCount = 0;
    int fractionCount = 0;
    int exponentCount = 0;
    bool hasPoint = false;
    bool hasExponent = false;
    std::string exponentSign;
    std::string fractionPlaces;
    // Placeholders are counted by whether they come before the point, between the point and the
    // exponent, or after the exponent. Each fraction placeholder's character is kept for the
    // trailing-zero rule.
    for (const Token& t : section.tokens) {
        if (t.kind == Token::Point)
            hasPoint = true;
        else if (t.kind == Token::Exponent) {
            hasExponent = true;
            exponentSign = t.text;
        } else if (t.kind == Token::Digit) {
            if (hasExponent)
                ++exponentCount;
            else if (hasPoint) {
                ++fractionCount;
                fractionPlaces += t.text;
            } else
                ++wholeCount;
        }
    }
    Digits d = decimalDigits(magnitude);
    const bool zero = magnitude == 0;
    // Scaling shifts the decimal exponent: 0.125 with "0%" becomes 12.5, which rounds to "13".
    // Zero keeps exponent 0, so an exponent code shows it with E+0.
    d.exponent += zero ? 0 : section.scale;
    int exponent = 0;
    if (hasExponent && !zero) {
        // Moving the exponent out leaves one digit before the point: 12345 with "0.00E+00" becomes
        // 1.2345 and exponent 4, shown as "1.23E+04".
        exponent = d.exponent;
        d.exponent = 0;
    }
    std::string whole;
    std::string fraction;
    fixedDigits(d, fractionCount, &whole, &fraction);
    if (hasExponent && whole.size() > 1) { // 9.99 rounded up to 10.0
        // 9.996 with 2 decimals rounds to whole "10" and fraction "00", which becomes "1.00" with
        // the exponent raised by one.
        whole = "1";
        ++exponent;
    }

    // Whole digits fill the placeholders from the right; more digits than
    // placeholders go in front of the first.
    std::vector<std::string> wholeOut;
    std::string extra;
    {
        std::vector<char> places;
        for (const Token& t : section.tokens) {
            if (t.kind == Token::Point || t.kind == Token::Exponent)
                break;
            if (t.kind == Token::Digit)
                places.push_back(t.text[0]);
        }
        const std::size_t n = places.size();
        // For whole "12345" and placeholders "###0", extra is "1" and the slots get "2", "3", "4",
        // "5". With an empty whole part, '0' shows "0", '?' a blank and '#' nothing.
        if (whole.size() > n)
            extra = whole.substr(0, whole.size() - n);
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t k = n - 1 - j; // digit position from the right
            if (k < whole.size())
                wholeOut.emplace_back(1, whole[whole.size() - 1 - k]);
            else
                wholeOut.emplace_back(places[j] == '0' ? "0" : places[j] == '?' ? " " : "");
        }
        if (!wholeOut.empty()) {
            // Overflow digits print at the first placeholder, so the number is never cut short.
            wholeOut.front().insert(0, extra);
            extra.clear();
        }
        if (section.grouping && !wholeOut.empty()) {
            // All placeholder output moves into the first slot, with a comma before every third
            // digit from the right. Only digit characters are counted, so '?' blanks do not shift
            // the groups: "1234567" gives "1,234,567".
            std::string joined;
            for (std::string& s : wholeOut) {
                joined += s;
                s.clear();
            }
            std::string grouped;
            int digits = 0;
            for (std::size_t i = joined.size(); i-- > 0;) {
                const bool digit = joined[i] >= '0' && joined[i] <= '9';
                if (digit && digits > 0 && digits % 3 == 0)
                    grouped.insert(grouped.begin(), ',');
                grouped.insert(grouped.begin(), joined[i]);
                digits += digit ? 1 : 0;
            }
            wholeOut.front() = grouped;
        }
    }
    // Trailing zeros of the fraction: nothing for #, a blank for ?.
    std::vector<std::string> fractionOut;
    for (int j = 0; j < fractionCount; ++j)
        fractionOut.emplace_back(1, fraction[std::size_t(j)]);
    for (int j = fractionCount - 1; j >= 0; --j) {
        const char place = fractionPlaces[std::size_t(j)];
        // Trimming runs from the right and stops at a non-zero digit or a '0' placeholder. 2.5
        // with "0.0#" has fraction "50", and the '#' gets nothing, giving "2.5".
        if (fraction[std::size_t(j)] != '0' || place == '0')
            break;
        fractionOut[std::size_t(j)].assign(place == '?' ? 1 : 0, ' ');
    }
    bool pointShown = true;
    // The point is hidden only when every fraction placeholder is '#' and all were trimmed: 3 with
    // "0.##" gives "3".
    if (fractionCount > 0 && fractionPlaces.find_first_not_of('#') == std::string::npos)
        pointShown = std::any_of(fractionOut.begin(), fractionOut.end(),
                                 [](const std::string& s) { return !s.empty(); });

    std::string out;
    std::size_t wholeAt = 0;
    std::size_t fractionAt = 0;
    int exponentAt = 0;
    bool afterPoint = false;
    bool afterExponent = false;
    // Exponent digits are padded to the number of exponent placeholders, at least one: exponent 4
    // with "E+00" gives "04".
    const std::string exponentDigits = exponentText(exponent, std::max(exponentCount, 1));
    for (const Token& t : section.tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Digit:
            if (afterExponent) {
                // All exponent digits at the first placeholder.
                if (exponentAt++ == 0)
                    out += exponentDigits;
            } else if (afterPoint) {
                out += fractionOut[fractionAt++];
            } else {
                out += wholeOut[wholeAt++];
            }
            break;
        case Token::Point:
            // With no whole placeholders, the whole digits print before the point: 12.5 with ".00"
            // gives "12.50".
            out += extra; // a code without whole placeholders (".00")
            extra.clear();
            afterPoint = true;
            if (pointShown)
                out += ".";
            break;
        case Token::Percent:
            out += "%";
            break;
        case Token::Exponent:
            afterExponent = true;
            out += "E";
            // A negative exponent always shows '-'. A positive one shows '+' only for "E+", and
            // "E-" shows no sign.
            out += exponent < 0 ? "-" : exponentSign == "+" ? "+" : "";
            break;
        case Token::General:
            out += generalNumberText(magnitude);
            break;
        }
    }
    return out;
}

std::string NumberFormat::text(double value) const
{
    // Non-finite values take General text even under a supported format.
    if (!m_supported || m_sections.empty() || !std::isfinite(value))
        return generalNumberText(value);
    if (m_sections.size() == 1) {
        // With one section, the minus sign is added outside the rendered digits.
        std::string out(value < 0 ? 1 : 0, '-');
        out += render(m_sections[0], std::fabs(value));
        return out;
    }
    if (value < 0)
        return render(m_sections[1], -value);
    // Zero has its own section only when there are three or more; with two sections, zero uses the
    // first.
    if (value == 0 && m_sections.size() >= 3)
        return render(m_sections[2], 0);
    return render(m_sections[0], value);
}

std::string builtInNumberFormatCode(int id)
{
    switch (id) {
    case 1:
        return "0";
    case 2:
        return "0.00";
    case 3:
        return "#,##0";
    case 4:
        return "#,##0.00";
    case 5:
        return "$#,##0_);($#,##0)";
    case 6:
        return "$#,##0_);[Red]($#,##0)";
    case 7:
        return "$#,##0.00_);($#,##0.00)";
    case 8:
        return "$#,##0.00_);[Red]($#,##0.00)";
    case 9:
        return "0%";
    case 10:
        return "0.00%";
    case 11:
        return "0.00E+00";
    case 12:
        // Fraction codes like this one are flagged unsupported when parsed, so their numbers show
        // in General notation.
        return "# ?/?";
    case 13:
        return "# ??"
               "/??";
    case 37:
        return "#,##0 ;(#,##0)";
    case 38:
        return "#,##0 ;[Red](#,##0)";
    case 39:
        return "#,##0.00;(#,##0.00)";
    case 40:
        return "#,##0.00;[Red](#,##0.00)";
    case 41:
        return "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)";
    case 42:
        return "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)";
    case 43:
        return "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)";
    case 44:
        return "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)";
    case 48:
        // This code has three integer placeholders before its exponent, so parsing flags it
        // unsupported.
        return "##0.0E+0";
    case 49:
        return "@";
    default:
        return "General";
    }
}

} // namespace office
