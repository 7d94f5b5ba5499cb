#include "tables/ModernSheets.h"

#include "platform/office/ExcelConstants.h"
#include "platform/office/Sheet.h"
#include "platform/office/TextFit.h"
#include "sheets/SheetHelpers.h"
#include "sheets/TextHelpers.h"
#include "tables/TableText.h"

#include <unordered_map>

namespace tables
{

namespace xl = office::xl;

namespace
{

// Numerals of the generations met so far: a volume holds few of them.
class GenerationNumerals
{
  public:
    const std::string& operator()(const std::string& generation)
    {
        auto [at, added] = m_numerals.try_emplace(generation);
        if (added && !generation.empty())
            at->second = sheets::formatCountNumeral(std::stoll(generation));
        return at->second;
    }

  private:
    std::unordered_map<std::string, std::string> m_numerals;
};

// The vertical table: side and entry column widths, page row heights.
constexpr double kSideColumnWidth = 4.38;
constexpr double kEntryColumnWidth = 3.0;
constexpr double kHeights[] = {42, 24, 72, 146.25, 146.25, 146.25, 146.25};
constexpr double kPageHeight = 42 + 24 + 72 + 4 * 146.25;

double columnPoints(double width)
{
    return office::columnWidthPixels(width) * office::kPointsPerPixel;
}

// Entries on page i (1-based) of a directory.
int entriesOnPage(const ModernDirectory& d, int page, int perPage)
{
    const int n = int(d.entries.size());
    if (page == d.pageCount && n % perPage != 0)
        return n % perPage;
    return perPage;
}

sheets::RangeFormat format(const std::string& font, double size, int horizontal, int vertical)
{
    sheets::RangeFormat f;
    f.fontName = font;
    f.fontSize = size;
    f.horizontalAlignment = horizontal;
    f.verticalAlignment = vertical;
    return f;
}

// The title's side column: merged, stacked, wrapped, framed, at the top right.
sheets::RangeFormat titleFormat(const std::string& font)
{
    sheets::RangeFormat f = format(font, 18, xl::kRight, xl::kTop);
    f.merge = 1;
    f.lineStyle = xl::kContinuous;
    f.verticalText = 1;
    f.wrapText = 1;
    return f;
}

void write(sheets::RangeFormat& f, const office::CellRange& range, const std::string& value)
{
    f.value = value;
    sheets::writeRange(range, f);
}

} // namespace

void setModernVerticalColumnWidths()
{
    sheets::setColumnWidth("A1", kSideColumnWidth);
    for (char c = 'B'; c <= 'U'; ++c)
        sheets::setColumnWidth(cell(c, 1), kEntryColumnWidth);
    sheets::setColumnWidth("V1", kSideColumnWidth);
}

void setModernHorizontalColumnWidths()
{
    sheets::setColumnWidth("A1", 4.38);
    sheets::setColumnWidth("B1", 4.88);
    sheets::setColumnWidth("C1", 3.0);
    sheets::setColumnWidth("D1", 4.5);
    sheets::setColumnWidth("E1", 54.13);
    sheets::setColumnWidth("F1", 4.38);
}

ModernSheet::ModernSheet(SheetTexts texts, TableProgress& progress)
    : m_texts(std::move(texts)), m_progress(progress)
{
}

SideTexts ModernSheet::startPages(const ModernDirectory& d)
{
    m_progress.setValue(0);
    m_progress.setMaximum(d.pageCount);
    return sideTexts(m_texts, d.description);
}

ModernVerticalSheet::ModernVerticalSheet(SheetTexts texts, TableProgress& progress)
    : ModernSheet(std::move(texts), progress)
{
}

void ModernVerticalSheet::writePages(const ModernDirectory& d)
{
    const int first = m_pageCounter + 1;
    m_pageCounter += d.pageCount;
    const auto [registerName, hallName, description] = startPages(d);
    const std::string& font = m_texts.fontName;
    const bool firstEven = first % 2 == 0;
    GenerationNumerals generationNumeral;

    for (int i = 1; i <= d.pageCount; ++i) {
        const int page = first + i - 1;
        const int r = (page - 1) * 7;
        sheets::addRowPageBreak(r + 1);
        for (int k = 0; k < 7; ++k)
            sheets::setRowHeight(rangeOf('A', r + 1 + k), kHeights[k]);

        const bool odd = page % 2 == 1;
        const char info = odd ? 'A' : 'V';
        const char title = odd ? 'V' : 'A';
        sheets::RangeFormat side = titleFormat(font);
        side.fontSize = office::fittingFontSize(
            d.title, font, side.fontSize, columnPoints(kSideColumnWidth), kPageHeight, true, true);
        write(side, rangeOf(title, r + 1, title, r + 7), d.title);
        side.wrapText = 0;
        side.shrinkToFit = 1;
        side.horizontalAlignment = xl::kCenter;
        side.fontSize = 30;
        side.bold = 1;
        side.verticalAlignment = firstEven && !odd ? xl::kCenter : xl::kTop;
        write(side, rangeOf(info, r + 1, info, r + 3), registerName);
        side.merge = 0;
        side.bold = 0;
        side.verticalAlignment = xl::kCenter;
        side.fontSize = 18;
        write(side, rangeOf(info, r + 4), m_texts.volumeTable);
        side.fontSize = 16;
        write(side, rangeOf(info, r + 5), description);
        write(side, rangeOf(info, r + 6), "第" + sheets::formatCountNumeral(page) + "页");
        side.fontSize = 30;
        side.bold = 1;
        side.verticalAlignment = firstEven && odd ? xl::kTop : xl::kCenter;
        write(side, rangeOf(info, r + 7), hallName);
        m_progress.advance();

        const int count = entriesOnPage(d, i, 10);
        for (int j = 1; j <= count; ++j) {
            const ModernEntry& e = d.entries[std::size_t((i - 1) * 10 + j - 1)];
            const char c1 = char(84 - 2 * (j - 1));
            const char c2 = char(c1 + 1);
            sheets::RangeFormat f = format(font, 14, xl::kCenter, xl::kCenter);
            f.merge = 1;
            f.verticalText = 1;
            f.wrapText = 1;
            // A long relation or numeral is made smaller to stay in its box.
            const double pairWidth = 2 * columnPoints(kEntryColumnWidth);
            f.fontSize =
                office::fittingFontSize(e.relation, font, 14, pairWidth, kHeights[0], true, true);
            write(f, rangeOf(c1, r + 1, c2, r + 1), e.relation);
            const std::string& numeral = generationNumeral(e.generation);
            f.fontSize =
                office::fittingFontSize(numeral, font, 14, pairWidth, kHeights[1], true, true);
            write(f, rangeOf(c1, r + 2, c2, r + 2), numeral);
            f.fontSize = 20;
            write(f, rangeOf(c1, r + 3, c2, r + 3), e.shortName);
            f.fontSize = 13.5;
            f.horizontalAlignment = xl::kRight;
            f.verticalAlignment = xl::kTop;
            write(f, rangeOf(c2, r + 4, c2, r + 7), e.lines[0]);
            write(f, rangeOf(c1, r + 4, c1, r + 7), e.lines[1]);

            const office::CellRange ranges[] = {
                rangeOf(c1, r + 1, c2, r + 1), rangeOf(c1, r + 2, c2, r + 2),
                rangeOf(c1, r + 3, c2, r + 3), rangeOf(c1, r + 4, c2, r + 7)};
            if (count < 10 && j == count)
                for (const office::CellRange& range : ranges)
                    sheets::setBorderLineStyle(range, xl::kEdgeLeft, xl::kContinuous);
            if (!e.relation.empty())
                for (const office::CellRange& range : ranges)
                    sheets::setBorderLineStyle(range, xl::kEdgeRight, xl::kContinuous);
        }
        for (int k = 1; k <= 3; ++k)
            sheets::setBorderAround(rangeOf('B', r + k, 'U', r + k), xl::kContinuous);
        sheets::setBorderAround(rangeOf('A', r + 1, 'V', r + 7), xl::kDouble);
    }
    m_progress.setValue(0);
}

ModernHorizontalSheet::ModernHorizontalSheet(SheetTexts texts, TableProgress& progress)
    : ModernSheet(std::move(texts), progress)
{
}

void ModernHorizontalSheet::writePages(const ModernDirectory& d)
{
    m_pageCounter += d.pageCount;
    const auto [registerName, hallName, description] = startPages(d);
    const std::string& font = m_texts.fontName;
    GenerationNumerals generationNumeral;

    for (int k = 1; k <= d.pageCount; ++k) {
        const int page = m_pageCounter - d.pageCount + k;
        const int b = (page - 1) * 31;
        sheets::addRowPageBreak(b + 1);
        for (int row = b + 1; row <= b + 31; ++row)
            sheets::setRowHeight(rangeOf('A', row), 24);
        sheets::setRowHeight(rangeOf('A', b + 31), 3);

        const bool odd = page % 2 == 1;
        const char title = odd ? 'A' : 'F';
        const char info = odd ? 'F' : 'A';
        sheets::RangeFormat side = titleFormat(font);
        write(side, rangeOf(title, b + 1, title, b + 30), d.title);
        side.wrapText = 0;
        side.shrinkToFit = 1;
        side.horizontalAlignment = xl::kCenter;
        side.fontSize = 31;
        side.bold = 1;
        write(side, rangeOf(info, b + 1, info, b + 7), registerName);
        side.bold = 0;
        side.verticalAlignment = xl::kCenter;
        side.fontSize = 18;
        write(side, rangeOf(info, b + 8, info, b + 13), m_texts.volumeTable);
        side.fontSize = 16;
        write(side, rangeOf(info, b + 14, info, b + 19), description);
        write(side, rangeOf(info, b + 20, info, b + 24),
              "第" + sheets::formatCountNumeral(page) + "页");
        side.fontSize = 31;
        side.bold = 1;
        write(side, rangeOf(info, b + 25, info, b + 30), hallName);
        m_progress.advance();

        const int count = entriesOnPage(d, k, 15);
        for (int j = 1; j <= count; ++j) {
            const ModernEntry& e = d.entries[std::size_t((k - 1) * 15 + j - 1)];
            const int r1 = b + 2 * j - 1;
            const int r2 = b + 2 * j;
            sheets::RangeFormat f = format(font, 13, xl::kCenter, xl::kCenter);
            f.lineStyle = xl::kLineNone;
            f.merge = 1;
            f.wrapText = 1;
            write(f, rangeOf('B', r1, 'B', r2), e.relation);
            f.fontSize = 14;
            f.verticalText = 1;
            write(f, rangeOf('C', r1, 'C', r2), generationNumeral(e.generation));
            f.fontSize = 18;
            f.wrapText = 0;
            write(f, rangeOf('D', r1, 'D', r2), e.shortName);
            sheets::RangeFormat line = format(font, 13, xl::kLeft, xl::kTop);
            line.lineStyle = xl::kLineNone;
            write(line, rangeOf('E', r1), e.lines[0]);
            write(line, rangeOf('E', r2), e.lines[1]);

            if (count < 15 && j == count) {
                for (char c : {'B', 'C', 'D'})
                    sheets::setBorderLineStyle(rangeOf(c, r1, c, r2), xl::kEdgeBottom,
                                               xl::kContinuous);
                sheets::setBorderLineStyle(rangeOf('E', r2), xl::kEdgeBottom, xl::kContinuous);
            }
            if (!e.relation.empty()) {
                for (char c : {'B', 'C', 'D'})
                    sheets::setBorderLineStyle(rangeOf(c, r1, c, r2), xl::kEdgeTop,
                                               xl::kContinuous);
                sheets::setBorderLineStyle(rangeOf('E', r1), xl::kEdgeTop, xl::kContinuous);
            }
        }
        for (char c : {'B', 'C', 'D'})
            sheets::setBorderAround(rangeOf(c, b + 1, c, b + 30), xl::kContinuous);
        sheets::setBorderAround(rangeOf('A', b + 1, 'F', b + 30), xl::kDouble);
    }
    m_progress.setValue(0);
}

} // namespace tables
