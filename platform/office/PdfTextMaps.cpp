#include "platform/office/PdfTextMaps.h"

#include "platform/office/EquivalentIdeographs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

namespace office
{

namespace
{

using Mapping = std::map<unsigned, std::u32string>; // character code -> text

struct Edit {
    std::size_t pos;
    std::size_t length;
    std::string text;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads tokens of a CMap: "<hex>", "[", "]" and bare words.
class CmapReader
{
  public:
    explicit CmapReader(std::string_view text) : m_text(text) {}

    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }

    std::string_view word()
    {
        skipSpace();
        const std::size_t start = m_pos;
        if (m_pos < m_text.size() && (m_text[m_pos] == '[' || m_text[m_pos] == ']'))
            return m_text.substr(m_pos++, 1);
        if (m_pos < m_text.size() && m_text[m_pos] == '<') {
            const std::size_t end = m_text.find('>', m_pos);
            m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
            return m_text.substr(start, m_pos - start);
        }
        while (m_pos < m_text.size() && !isSpace(m_text[m_pos]) && m_text[m_pos] != '<' &&
               m_text[m_pos] != '[' && m_text[m_pos] != ']')
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    std::size_t pos() const { return m_pos; }

  private:
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    void skipSpace()
    {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// "<4EBA>" -> its bytes as a number (codes) or as UTF-16BE text.
bool hexBytes(std::string_view token, std::vector<unsigned char>& bytes)
{
    if (token.size() < 2 || token.front() != '<' || token.back() != '>')
        return false;
    std::string digits;
    for (char c : token.substr(1, token.size() - 2))
        if (hexValue(c) >= 0)
            digits += c;
        else if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return false;
    if (digits.size() % 2)
        digits += '0';
    bytes.clear();
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(hexValue(digits[i]) * 16 + hexValue(digits[i + 1])));
    return true;
}

bool hexCode(std::string_view token, unsigned& code)
{
    std::vector<unsigned char> bytes;
    if (!hexBytes(token, bytes) || bytes.empty() || bytes.size() > 4)
        return false;
    code = 0;
    for (unsigned char b : bytes)
        code = code << 8 | b;
    return true;
}

bool hexText(std::string_view token, std::u32string& text)
{
    std::vector<unsigned char> bytes;
    if (!hexBytes(token, bytes) || bytes.size() % 2)
        return false;
    text.clear();
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t unit = char32_t(bytes[i] << 8 | bytes[i + 1]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = char32_t(bytes[i + 2] << 8 | bytes[i + 3]);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        text += unit;
    }
    return true;
}

std::string hexOf(const std::u32string& text)
{
    std::string out = "<";
    char buf[8];
    auto unit = [&](unsigned u) {
        std::snprintf(buf, sizeof buf, "%04X", u & 0xFFFF);
        out += buf;
    };
    for (char32_t c : text) {
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out + ">";
}

// The mappings between the first "beginbfchar"/"beginbfrange" and the last
// "endbfchar"/"endbfrange"; [first, last) is that part of the text, from the
// count before the first block.
bool readMappings(std::string_view cmap, Mapping& mapping, std::size_t& first, std::size_t& last)
{
    CmapReader in(cmap);
    first = std::string_view::npos;
    last = 0;
    std::size_t previousStart = 0;
    while (!in.atEnd()) {
        const std::size_t start = in.pos();
        const std::string_view w = in.word();
        if (w == "beginbfchar" || w == "beginbfrange") {
            if (first == std::string_view::npos)
                first = previousStart;
            const bool range = w == "beginbfrange";
            for (;;) {
                const std::string_view a = in.word();
                if (a == (range ? "endbfrange" : "endbfchar"))
                    break;
                if (a.empty())
                    return false;
                unsigned lo = 0;
                if (!hexCode(a, lo))
                    return false;
                unsigned hi = lo;
                if (range && !hexCode(in.word(), hi))
                    return false;
                const std::string_view d = in.word();
                std::u32string text;
                if (d == "[") {
                    for (unsigned code = lo;; ++code) {
                        const std::string_view item = in.word();
                        if (item == "]")
                            break;
                        if (!hexText(item, text))
                            return false;
                        if (code <= hi)
                            mapping[code] = text;
                    }
                } else {
                    if (!hexText(d, text) || text.empty() || hi < lo || hi - lo > 0xFFFF)
                        return false;
                    for (unsigned code = lo; code <= hi; ++code) {
                        mapping[code] = text;
                        ++text.back();
                    }
                }
            }
            last = in.pos();
        }
        previousStart = start;
    }
    return first != std::string_view::npos;
}

char32_t repairedCharacter(char32_t c)
{
    if (c > 0 && c < 0x20)
        return U' ';
    return equivalentIdeograph(c);
}

// The CMap text with its mappings repaired, or "" when none needs it.
std::string repairedCmap(std::string_view cmap)
{
    Mapping mapping;
    std::size_t first = 0;
    std::size_t last = 0;
    if (!readMappings(cmap, mapping, first, last))
        return {};
    bool changed = false;
    for (auto& [code, text] : mapping)
        for (char32_t& c : text)
            if (const char32_t r = repairedCharacter(c); r != c) {
                c = r;
                changed = true;
            }
    if (!changed)
        return {};
    std::string out(cmap.substr(0, first));
    std::vector<std::pair<unsigned, std::u32string>> entries(mapping.begin(), mapping.end());
    char buf[16];
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        out += std::to_string(n) + " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            std::snprintf(buf, sizeof buf, "<%04X> ", entries[k].first);
            out += buf + hexOf(entries[k].second) + "\n";
        }
        out += "endbfchar\n";
    }
    std::string_view rest = cmap.substr(last);
    while (!rest.empty() && (rest.front() == '\n' || rest.front() == '\r'))
        rest.remove_prefix(1);
    out += rest;
    return out;
}

std::size_t readNumber(std::string_view text, std::size_t pos, std::size_t& value)
{
    const char* begin = text.data() + pos;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    return ec == std::errc() ? pos + std::size_t(end - begin) : std::string_view::npos;
}

// Edits for every ToUnicode-style CMap stream with a direct /Length.
std::vector<Edit> cmapEdits(std::string_view pdf)
{
    std::vector<Edit> edits;
    constexpr std::string_view kStart = "/CIDInit /ProcSet findresource begin";
    for (std::size_t at = pdf.find(kStart); at != std::string_view::npos;
         at = pdf.find(kStart, at + kStart.size())) {
        const std::size_t keyword = pdf.rfind("stream", at);
        const std::size_t dict = pdf.rfind("<<", keyword);
        if (keyword == std::string_view::npos || dict == std::string_view::npos)
            continue;
        std::size_t body = keyword + 6;
        if (pdf.compare(body, 2, "\r\n") == 0)
            body += 2;
        else if (pdf.compare(body, 1, "\n") == 0)
            body += 1;
        else
            continue;
        if (pdf.substr(body, at - body).find_first_not_of(" \r\n\t") != std::string_view::npos)
            continue;
        const std::size_t lengthKey = pdf.find("/Length", dict);
        if (lengthKey == std::string_view::npos || lengthKey > keyword)
            continue;
        std::size_t lengthPos = pdf.find_first_not_of(' ', lengthKey + 7);
        std::size_t length = 0;
        const std::size_t lengthEnd = readNumber(pdf, lengthPos, length);
        if (lengthEnd == std::string_view::npos || body + length > pdf.size())
            continue;
        const std::size_t afterNumber = pdf.find_first_not_of(" \r\n", lengthEnd);
        if (afterNumber != std::string_view::npos && pdf[afterNumber] >= '0' && pdf[afterNumber] <= '9')
            continue; // an indirect length
        const std::string cmap = repairedCmap(pdf.substr(body, length));
        if (cmap.empty())
            continue;
        edits.push_back({lengthPos, lengthEnd - lengthPos, std::to_string(cmap.size())});
        edits.push_back({body, length, cmap});
    }
    return edits;
}

} // namespace

std::string repairPdfTextMaps(std::string_view pdf, bool* changed)
{
    if (changed)
        *changed = false;
    const std::string input(pdf);
    // The cross-reference table: "startxref N" points at "xref", then one
    // or more sections "first count" of 20-byte entries.
    const std::size_t startxref = pdf.rfind("startxref");
    if (startxref == std::string_view::npos)
        return input;
    std::size_t xrefAt = 0;
    const std::size_t startPos = pdf.find_first_not_of(" \r\n", startxref + 9);
    const std::size_t startEnd = readNumber(pdf, startPos, xrefAt);
    if (startEnd == std::string_view::npos || pdf.compare(xrefAt, 4, "xref") != 0)
        return input;
    std::vector<Edit> edits = cmapEdits(pdf);
    if (edits.empty())
        return input;
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.pos < b.pos; });
    auto shifted = [&edits](std::size_t offset) {
        long long delta = 0;
        for (const Edit& e : edits)
            if (e.pos < offset)
                delta += (long long)e.text.size() - (long long)e.length;
        return std::size_t((long long)offset + delta);
    };
    // Offsets of the table's entries, rewritten in place (same width).
    std::size_t pos = xrefAt + 4;
    char buf[16];
    std::vector<Edit> tableEdits;
    for (;;) {
        pos = pdf.find_first_not_of(" \r\n", pos);
        std::size_t firstObject = 0;
        std::size_t count = 0;
        const std::size_t afterFirst = readNumber(pdf, pos, firstObject);
        if (afterFirst == std::string_view::npos)
            break; // "trailer"
        const std::size_t countPos = pdf.find_first_not_of(' ', afterFirst);
        const std::size_t afterCount = readNumber(pdf, countPos, count);
        if (afterCount == std::string_view::npos)
            return input;
        pos = pdf.find_first_not_of(" \r\n", afterCount);
        for (std::size_t i = 0; i < count; ++i, pos += 20) {
            std::size_t offset = 0;
            if (pos + 20 > pdf.size() || readNumber(pdf, pos, offset) != pos + 10)
                return input;
            if (pdf[pos + 17] == 'n') {
                std::snprintf(buf, sizeof buf, "%010zu", shifted(offset));
                tableEdits.push_back({pos, 10, buf});
            }
        }
    }
    tableEdits.push_back({startPos, startEnd - startPos, std::to_string(shifted(xrefAt))});
    edits.insert(edits.end(), tableEdits.begin(), tableEdits.end());
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.pos < b.pos; });
    std::string out;
    out.reserve(pdf.size() + 4096);
    std::size_t copied = 0;
    for (const Edit& e : edits) {
        out.append(pdf.substr(copied, e.pos - copied));
        out += e.text;
        copied = e.pos + e.length;
    }
    out.append(pdf.substr(copied));
    if (changed)
        *changed = true;
    return out;
}

bool repairPdfTextMapsInFile(const std::string& path, std::string* error)
{
    namespace fs = std::filesystem;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    in.close();
    bool changed = false;
    const std::string repaired = repairPdfTextMaps(content.str(), &changed);
    if (!changed)
        return true;
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(repaired.data(), std::streamsize(repaired.size()));
        if (!out.flush()) {
            if (error)
                *error = "cannot write " + temporary;
            std::error_code ec;
            fs::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        if (error)
            *error = "cannot replace " + path + ": " + ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace office
