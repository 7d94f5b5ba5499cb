#pragma once

#include <string>
#include <vector>

namespace text {

// A small INI file: sections of key=value lines. Reads UTF-8, and GBK when the
// file is not valid UTF-8 (files from older Windows installations); always
// writes UTF-8. Lines it does not understand (comments) are kept in place.
// Keys and section names compare exactly; values are taken verbatim (no
// quoting or escapes), trimmed of the blanks around '='.
class IniFile
{
public:
    // Reads the file; a missing file gives an empty one and true. Returns false
    // (and leaves the object empty) when the file exists but cannot be read.
    bool load(const std::string& path);

    // Writes to a temporary file beside the target and renames it over;
    // returns false with error() set when that fails.
    bool save(const std::string& path);

    // The value, or "" when the section or key is missing.
    std::string value(const std::string& section, const std::string& key) const;
    bool contains(const std::string& section, const std::string& key) const;

    // Sets a value, adding the section and key when missing. Line breaks in
    // the value are replaced by blanks so the file keeps its shape.
    void setValue(const std::string& section, const std::string& key, const std::string& value);

    const std::string& error() const { return m_error; }

    // The text of the file as save() would write it.
    std::string toText() const;
    void parse(const std::string& utf8Text);

private:
    struct Line {
        std::string section; // section the line belongs to
        std::string key;     // empty for headers, comments and blank lines
        std::string value;
        std::string raw; // original text of non-key lines
    };
    std::vector<Line> m_lines;
    std::string m_error;
};

// Decodes GBK (GB18030) bytes to UTF-8; invalid bytes become U+FFFD.
std::string gbkToUtf8(const std::string& bytes);

// True when the bytes are valid UTF-8.
bool isValidUtf8(const std::string& bytes);

} // namespace text
