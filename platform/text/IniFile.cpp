#include "platform/text/IniFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <unistd.h>

namespace text {

namespace {

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

} // namespace

bool isValidUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len;
        if (b < 0x80)
            len = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            len = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            len = 3;
        else if (b >= 0xF0 && b <= 0xF4)
            len = 4;
        else
            return false;
        if (i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

std::string gbkToUtf8(const std::string& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1))
        return bytes;
    std::string out;
    std::vector<char> buf(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = buf.data();
        std::size_t outLeft = buf.size();
        const std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buf.data(), buf.size() - outLeft);
        if (r == std::size_t(-1)) {
            if (errno == E2BIG)
                continue;
            out += "\xEF\xBF\xBD"; // skip one bad byte
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

void IniFile::parse(const std::string& content)
{
    m_lines.clear();
    std::string section;
    std::istringstream in(content);
    std::string raw;
    bool first = true;
    while (std::getline(in, raw)) {
        if (first && raw.rfind("\xEF\xBB\xBF", 0) == 0)
            raw.erase(0, 3);
        first = false;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string t = trim(raw);
        Line line;
        if (!t.empty() && t.front() == '[' && t.back() == ']') {
            section = trim(t.substr(1, t.size() - 2));
            line.section = section;
            line.raw = t;
        } else if (!t.empty() && t.front() != ';' && t.front() != '#'
                   && t.find('=') != std::string::npos) {
            const auto eq = t.find('=');
            line.section = section;
            line.key = trim(t.substr(0, eq));
            line.value = trim(t.substr(eq + 1));
            if (line.key.empty())
                line.raw = raw;
        } else {
            line.section = section;
            line.raw = raw;
        }
        m_lines.push_back(std::move(line));
    }
}

bool IniFile::load(const std::string& path)
{
    m_lines.clear();
    m_error.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (access(path.c_str(), F_OK) != 0)
            return true;
        m_error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::string content = bytes.str();
    if (!isValidUtf8(content))
        content = gbkToUtf8(content);
    parse(content);
    return true;
}

std::string IniFile::toText() const
{
    std::string out;
    for (const Line& line : m_lines) {
        if (line.key.empty())
            out += line.raw;
        else
            out += line.key + "=" + line.value;
        out += "\n";
    }
    return out;
}

bool IniFile::save(const std::string& path)
{
    m_error.clear();
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            m_error = "cannot write " + tmp + ": " + std::strerror(errno);
            return false;
        }
        out << toText();
        out.flush();
        if (!out) {
            m_error = "cannot write " + tmp + ": " + std::strerror(errno);
            out.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        m_error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool IniFile::contains(const std::string& section, const std::string& key) const
{
    for (const Line& line : m_lines)
        if (!line.key.empty() && line.section == section && line.key == key)
            return true;
    return false;
}

std::string IniFile::value(const std::string& section, const std::string& key) const
{
    for (const Line& line : m_lines)
        if (!line.key.empty() && line.section == section && line.key == key)
            return line.value;
    return {};
}

void IniFile::setValue(const std::string& section, const std::string& key,
                       const std::string& rawValue)
{
    std::string value = rawValue;
    for (char& c : value)
        if (c == '\n' || c == '\r')
            c = ' ';
    for (Line& line : m_lines)
        if (!line.key.empty() && line.section == section && line.key == key) {
            line.value = value;
            return;
        }
    // Insert after the section's last key (or its header); add the section
    // at the end when it is missing.
    std::ptrdiff_t insertAt = -1;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        const bool header = l.key.empty() && !l.raw.empty() && l.raw.front() == '[';
        if (l.section == section && (header || !l.key.empty()))
            insertAt = std::ptrdiff_t(i) + 1;
    }
    if (insertAt < 0) {
        Line header;
        header.section = section;
        header.raw = "[" + section + "]";
        m_lines.push_back(header);
        insertAt = std::ptrdiff_t(m_lines.size());
    }
    Line line;
    line.section = section;
    line.key = key;
    line.value = value;
    m_lines.insert(m_lines.begin() + insertAt, line);
}

} // namespace text
