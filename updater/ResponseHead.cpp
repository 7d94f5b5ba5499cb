/*
 * Parses HTTP response header lines into the status, Content-Length and Content-Range that a
 * download needs. addLine starts over at each status line, so the heads of interim or redirect
 * responses are dropped and only the last head remains; a blank line marks it complete once its
 * status is final. Numbers go through parseCount, which accepts only whole non-negative decimals
 * and gives -1 otherwise.
 */
#include "updater/ResponseHead.h"

#include <cctype>
#include <charconv>

namespace
{

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// A whole non-negative decimal number, or -1.
std::int64_t parseCount(std::string_view s)
{
    s = trim(s);
    std::int64_t value = -1;
    // from_chars would accept a leading minus for a signed type, so signs are refused here; a
    // value too large for int64 also gives -1 through ec.
    if (s.empty() || s.front() == '-' || s.front() == '+')
        return -1;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        return -1;
    return value;
}

} // namespace

void ResponseHead::reset()
{
    *this = ResponseHead();
}

void ResponseHead::addLine(std::string_view line)
{
    if (startsWithNoCase(line, "HTTP/")) {
        reset();
        const size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            // Takes the three characters after the first space: "HTTP/1.1 206 Partial Content"
            // gives 206, an unreadable code gives 0.
            const std::int64_t code = parseCount(line.substr(space + 1, 3));
            m_status = code < 0 ? 0 : static_cast<long>(code);
        }
        return;
    }
    const std::string_view trimmed = trim(line);
    if (trimmed.empty()) {
        // A 1xx head such as 100 Continue is not complete; the final head that follows it will be.
        m_complete = m_status >= 200;
        return;
    }
    const size_t colon = trimmed.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string_view name = trim(trimmed.substr(0, colon));
    const std::string_view value = trim(trimmed.substr(colon + 1));
    // The length check together with the prefix check makes this an exact, case-insensitive name
    // match, so "Content-Length-X" is ignored.
    if (name.size() == 14 && startsWithNoCase(name, "content-length"))
        m_contentLength = parseCount(value);
    else if (name.size() == 13 && startsWithNoCase(name, "content-range"))
        parseContentRange(value);
}

void ResponseHead::parseContentRange(std::string_view value)
{
    // All three are cleared first so a malformed value leaves none of them from an earlier header.
    m_rangeFirst = m_rangeLast = m_rangeTotal = -1;
    if (!startsWithNoCase(value, "bytes "))
        return;
    value = trim(value.substr(6));
    const size_t dash = value.find('-');
    const size_t slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash)
        return;
    const std::int64_t first = parseCount(value.substr(0, dash));
    const std::int64_t last = parseCount(value.substr(dash + 1, slash - dash - 1));
    const std::string_view totalText = trim(value.substr(slash + 1));
    const std::int64_t total = totalText == "*" ? -1 : parseCount(totalText);
    if (first < 0 || last < first || (totalText != "*" && (total < 0 || last >= total)))
        return;
    m_rangeFirst = first;
    m_rangeLast = last;
    m_rangeTotal = total;
}
