#include "tables/FiveGenHorizontalSheet.h"

#include "platform/office/ExcelConstants.h"
#include "platform/office/TextFit.h"
#include "sheets/SheetHelpers.h"
#include "sheets/TextHelpers.h"
#include "tables/FiveGenCells.h"
#include "tables/TableText.h"

namespace tables
{

namespace xl = office::xl;

namespace
{

constexpr int kRowsPerSpread = 11;

int firstRowOf(int spread)
{
    return (spread - 1) * kRowsPerSpread + 1;
}

// A page's name and text columns, in points.
double pageWidth()
{
    return pointsAcross(1, 5.5) + pointsAcross(1, 27.63);
}

} // namespace

void setFiveGenHorizontalColumnWidths()
{
    sheets::setColumnWidth("A1", 4.36);
    sheets::setColumnWidth("B1", 5.5);
    sheets::setColumnWidth("C1", 27.63);
    sheets::setColumnWidth("D1", 5.5);
    sheets::setColumnWidth("E1", 27.63);
    sheets::setColumnWidth("F1", 4.36);
}

FiveGenHorizontalSheet::FiveGenHorizontalSheet(SheetTexts texts, TableOrder order,
                                               TableProgress& progress)
    : m_texts(std::move(texts)), m_order(order), m_progress(progress)
{
}

void FiveGenHorizontalSheet::writeMember(const FiveGenMember& m)
{
    const int p = m.position;
    const bool left = p % 2 == 1;
    const int s = m.spreadOffset + (p + 1) / 2;
    auto bandTop = [&m](int spread) { return firstRowOf(spread) + m.levelRow - 1; };
    // Columns first..last over the band of a spread.
    auto band = [&bandTop](char first, char last, int spread) {
        return rangeOf(first, bandTop(spread), last, bandTop(spread) + 1);
    };
    const std::string& font = m_texts.fontName;

    // Shrunk where longer than its band, as in the vertical table.
    sheets::RangeFormat name = memberNameFormat(font, true);
    name.value = inScript(m.name, m_texts.traditional);
    sheets::writeRange(left ? band('B', 'B', s) : band('D', 'D', s), name);

    if (m_order == TableOrder::ByGeneration) {
        const int header = firstRowOf(s);
        const sheets::RangeFormat heading =
            spreadHeadingFormat(font, false, m.headingText, pageWidth());
        sheets::writeRange(
            left ? rangeOf('B', header, 'C', header) : rangeOf('D', header, 'E', header), heading);
    }

    // Pieces that fall on one spread share one range.
    const std::vector<std::string>& pieces = m.pieces;
    auto piece = [&pieces](std::size_t k) {
        return k <= pieces.size() ? pieces[k - 1] : std::string();
    };
    auto writeText = [&](const office::CellRange& range, const std::string& value, double size) {
        sheets::RangeFormat f;
        f.merge = 1;
        f.value = inScript(value, m_texts.traditional);
        f.fontName = font;
        f.fontSize = size;
        f.horizontalAlignment = xl::kGeneral;
        f.verticalAlignment = xl::kTop;
        f.lineStyle = xl::kLineNone;
        f.wrapText = 1;
        sheets::writeRange(range, f);
    };
    const int n = int(pieces.size());
    if (left) {
        if (n == 1) {
            writeText(band('C', 'C', s), piece(1), 16);
        } else {
            writeText(band('C', 'E', s), piece(1) + piece(2), 16.5);
            if (n == 3)
                writeText(band('B', 'C', s + 1), piece(3), 16);
            else if (n >= 4)
                writeText(band('B', 'E', s + 1), piece(3) + piece(4), 16.5);
        }
    } else {
        writeText(band('E', 'E', s), piece(1), 16);
        if (n == 2)
            writeText(band('B', 'C', s + 1), piece(2), 16);
        else if (n >= 3)
            writeText(band('B', 'E', s + 1), piece(2) + piece(3), 16.5);
        if (n >= 4)
            writeText(band('B', 'C', s + 2), piece(4), 16);
    }
}

void FiveGenHorizontalSheet::mergeHeadings(int row)
{
    mergeSpreadHeadings(row, 'B', 'C', 'D', 'E', m_texts.fontName, false, pageWidth());
}

int FiveGenHorizontalSheet::formatSpreads(const FiveGenTable& table, int spreadOffset)
{
    const int spreads = table.nextFreePosition / 2;
    m_progress.setValue(0);
    m_progress.setMaximum(spreads);
    const auto [registerName, hallName, description] = sideTexts(m_texts, table.volumeDescription);
    m_progress.setCaption("请稍等...正在置总数" + decimal(table.tableCount) + "之" +
                          decimal(table.tableIndex) + "版面格式化！");
    const bool firstSpreadOdd = (spreadOffset + 1) % 2 == 1;
    const double titleWidth = pointsAcross(1, 4.36) + 2 * pageWidth();

    sheets::RangeFormat f;
    f.fontName = m_texts.fontName;
    f.merge = 1;
    f.horizontalAlignment = xl::kCenter;
    f.lineStyle = xl::kContinuous;
    auto write = [&f](const office::CellRange& range, const std::string& value, double size,
                      int bold, int vertical, int shrink, int wrap, int stacked) {
        f.value = value;
        f.fontSize = size;
        f.bold = bold;
        f.verticalAlignment = vertical;
        f.shrinkToFit = shrink;
        f.wrapText = wrap;
        f.verticalText = stacked;
        sheets::writeRange(range, f);
    };

    for (int d = 1; d <= spreads; ++d) {
        const int g = spreadOffset + d;
        const int r0 = firstRowOf(g) - 1;
        const std::string numeral = sheets::formatCountNumeral(g);
        // One printed page per spread, whatever the viewer's own breaks.
        sheets::addRowPageBreak(r0 + 1);
        sheets::setRowHeight(rangeOf('A', r0 + 1), 40);
        for (int r = r0 + 2; r <= r0 + 11; ++r)
            sheets::setRowHeight(rangeOf('A', r), 69);
        if (m_order == TableOrder::ByGeneration)
            mergeHeadings(r0 + 1);

        const bool odd = g % 2 == 1;
        const char info = odd ? 'F' : 'A';
        const char labels = odd ? 'A' : 'F';
        // A long wrapped title is made smaller to stay in its row.
        if (table.order == TableOrder::ByDirectory)
            write(odd ? rangeOf('A', r0 + 1, 'E', r0 + 1) : rangeOf('B', r0 + 1, 'F', r0 + 1),
                  table.title,
                  firstSpreadOdd ? 20
                                 : office::fittingFontSize(table.title, m_texts.fontName, 20,
                                                           titleWidth, 40, false, true),
                  0, xl::kCenter, firstSpreadOdd ? 1 : 0, firstSpreadOdd ? 0 : 1, 0);
        write(rangeOf(info, r0 + 1, info, r0 + 3), registerName, 30, 1, xl::kTop, 1, 0, 1);
        write(rangeOf(info, r0 + 4, info, r0 + 5), m_texts.volumeTable, 18, 0, xl::kCenter, 1, 0,
              1);
        write(rangeOf(info, r0 + 6, info, r0 + 7), description, 16, 0, xl::kCenter, 1, 0, 1);
        write(rangeOf(info, r0 + 8, info, r0 + 9), "第" + numeral + "页", 16, 0, xl::kCenter, 1, 0,
              1);
        write(rangeOf(info, r0 + 10, info, r0 + 11), hallName, 30, 1, xl::kCenter, 1, 0, 1);
        for (int k = 1; k <= 5; ++k)
            write(rangeOf(labels, r0 + 2 * k, labels, r0 + 2 * k + 1), generationLabel(table, d, k),
                  16, 0, xl::kCenter, 1, 0, 1);
        m_progress.advance();
        for (int k = 1; k <= 5; ++k)
            sheets::setBorderAround(rangeOf('B', r0 + 2 * k, 'E', r0 + 2 * k + 1), xl::kContinuous);
        sheets::setBorderAround(rangeOf('A', r0 + 1, 'F', r0 + 11), xl::kDouble);
    }
    return spreads;
}

} // namespace tables
