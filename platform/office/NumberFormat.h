#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace office
{

// A number as a spreadsheet's General format shows it in a wide column:
// at most 15 significant digits ("0.3" for 0.1 + 0.2), whole numbers below
// 2^53 in full, exponent notation far outside everyday magnitudes
// ("4.30102199001011E+017", "1E-10").
std::string generalNumberText(double value);

// A number format code (Excel's notation, "000000", "0.00%", "#,##0.00",
// "\"第\"0\"世\"", "0;-0;\"零\"") applied to numbers: digit placeholders
// 0 # ?, decimal point, grouping and scaling commas, percent, exponent,
// literal text (quoted, escaped or plain), colours and currency brackets,
// up to four sections. Date and time codes are not taken here.
class NumberFormat
{
  public:
    NumberFormat() = default; // General
    explicit NumberFormat(std::string_view code);
    // A format this reader cannot show (named by `code`, which may be empty).
    static NumberFormat unsupportedFormat(std::string code);

    // False for codes that this reader cannot show as a spreadsheet does
    // (fractions, conditions, Chinese numerals, engineering notation).
    bool supported() const { return m_supported; }
    bool isGeneral() const { return m_sections.empty(); }
    const std::string& code() const { return m_code; }

    // The number as the format shows it (General when unsupported).
    std::string text(double value) const;

  private:
    struct Token {
        enum Kind { Literal, Digit, Point, Percent, Exponent, General } kind;
        std::string text; // literal text; the placeholder for a digit; the sign for E
    };
    struct Section {
        std::vector<Token> tokens;
        bool grouping = false;
        int scale = 0; // powers of ten: +2 a percent, -3 a scaling comma
    };
    Section parseSection(std::string_view code);
    static std::string render(const Section& section, double magnitude);

    std::string m_code;
    std::vector<Section> m_sections;
    bool m_supported = true;
};

// Excel's built-in number format code of an id below 164 that is not a
// date or time ("0.00" for 2, "0%" for 9); "General" for 0 and for ids
// without a code of their own.
std::string builtInNumberFormatCode(int id);

} // namespace office
