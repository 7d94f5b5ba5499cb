#include "tables/FiveGenVerticalSheet.h"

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

constexpr int kRowsPerSpread = 6;
constexpr double kTextColumnWidth = 3.43; // B to S
constexpr double kSideColumnWidth = 4.38; // A and T
constexpr double kHeadingRowHeight = 40;

int spreadOf(int spreadOffset, int position)
{
    return spreadOffset + (position + 1) / 2;
}

int firstRowOf(int spread)
{
    return (spread - 1) * kRowsPerSpread + 1;
}

} // namespace

double defaultBodyFontSize(int columnLineBytes, const std::string& font)
{
    if (columnLineBytes == 14)
        return font == "华文中宋" ? 14.5 : 0;
    if (font == "华文中宋")
        return 16.5;
    if (font == "华文行楷" || font == "华文隶书")
        return 19.5;
    if (font == "华文新魏")
        return 20.5;
    if (font == "汉仪行楷简" || font == "汉仪行楷繁")
        return 24.5;
    if (font == "楷体_GB2312")
        return 18.5;
    return 0;
}

void setFiveGenVerticalColumnWidths()
{
    sheets::setColumnWidth("A1", kSideColumnWidth);
    for (int i = 1; i <= 18; ++i)
        sheets::setColumnWidth(std::string(1, char(65 + i)) + "1", kTextColumnWidth);
    sheets::setColumnWidth("T1", kSideColumnWidth);
}

FiveGenVerticalSheet::FiveGenVerticalSheet(SheetTexts texts, double bodyFontSize, TableOrder order,
                                           TableProgress& progress)
    : m_texts(std::move(texts)), m_bodyFontSize(bodyFontSize), m_order(order), m_progress(progress)
{
}

void FiveGenVerticalSheet::writeMember(const FiveGenMember& m)
{
    const int p = m.position;
    const int spread = spreadOf(m.spreadOffset, p);
    const int bandRow = firstRowOf(spread) + m.levelRow - 1;
    const bool right = p % 2 == 1;
    const std::string& font = m_texts.fontName;

    sheets::RangeFormat name = memberNameFormat(font, true);
    name.value = inScript(m.name, m_texts.traditional);
    sheets::writeRange(
        right ? rangeOf('R', bandRow, 'S', bandRow) : rangeOf('I', bandRow, 'J', bandRow), name);

    if (m_order == TableOrder::ByGeneration) {
        const int headingRow = firstRowOf(spread);
        const sheets::RangeFormat heading =
            spreadHeadingFormat(font, true, m.headingText, pointsAcross(9, kTextColumnWidth));
        sheets::writeRange(right ? rangeOf('K', headingRow, 'S', headingRow)
                                 : rangeOf('B', headingRow, 'J', headingRow),
                           heading);
    }

    sheets::RangeFormat line;
    line.merge = 1;
    line.fontName = font;
    line.fontSize = m_bodyFontSize;
    line.horizontalAlignment = xl::kCenter;
    line.verticalAlignment = xl::kTop;
    line.lineStyle = xl::kLineNone;
    line.verticalText = 1;
    for (std::size_t k = 1; k <= m.lines.size(); ++k) {
        const int page = p + int(k) - 1;
        const int row = firstRowOf(spreadOf(m.spreadOffset, page)) + m.levelRow - 1;
        const bool onRight = page % 2 == 1;
        // The first piece leaves the name's two columns free.
        const int firstLetter = k == 1 ? (onRight ? 'Q' : 'H') : (onRight ? 'S' : 'J');
        const std::vector<std::string>& lines = m.lines[k - 1];
        for (std::size_t l = 0; l < lines.size(); ++l) {
            line.value = inScript(lines[l], m_texts.traditional);
            sheets::writeRange(rangeOf(char(firstLetter - int(l)), row), line);
        }
    }
}

void FiveGenVerticalSheet::mergeHeadings(int row)
{
    mergeSpreadHeadings(row, 'B', 'J', 'K', 'S', m_texts.fontName, true,
                        pointsAcross(9, kTextColumnWidth));
}

void FiveGenVerticalSheet::writeSideColumns(const FiveGenTable& table, int t, int r0, int spread,
                                            bool firstSpreadEven)
{
    const bool odd = t % 2 == 1;
    const char info = odd ? 'T' : 'A';
    const char labels = odd ? 'A' : 'T';
    const SideTexts side = sideTexts(m_texts, table.volumeDescription);

    sheets::RangeFormat f;
    f.fontName = m_texts.fontName;
    f.horizontalAlignment = xl::kCenter;
    f.lineStyle = xl::kContinuous;
    f.verticalText = 1;
    auto write = [&f](const office::CellRange& range, const std::string& value, double size,
                      int bold, int vertical, int merge, int shrink, int wrap) {
        f.value = value;
        f.fontSize = size;
        f.bold = bold;
        f.verticalAlignment = vertical;
        f.merge = merge;
        f.shrinkToFit = shrink;
        f.wrapText = wrap;
        sheets::writeRange(range, f);
    };

    if (table.order == TableOrder::ByDirectory) {
        // A long title is made smaller to stay in its row.
        const double width = pointsAcross(1, kSideColumnWidth) + pointsAcross(18, kTextColumnWidth);
        write(odd ? rangeOf('A', r0, 'S', r0) : rangeOf('B', r0, 'T', r0), table.title,
              office::fittingFontSize(table.title, m_texts.fontName, 20, width, kHeadingRowHeight,
                                      true, true),
              0, xl::kCenter, 1, 0, 1);
    }
    const int registerAlign = odd && firstSpreadEven ? xl::kCenter : xl::kTop;
    const int hallAlign = !odd && firstSpreadEven ? xl::kTop : xl::kCenter;
    write(rangeOf(info, r0, info, r0 + 1), side.registerName, 30, 1, registerAlign, 1, 1, 0);
    write(rangeOf(info, r0 + 2), m_texts.volumeTable, 18, 0, xl::kCenter, 0, 1, 0);
    write(rangeOf(info, r0 + 3), side.description, 16, 0, xl::kCenter, 0, 1, 0);
    write(rangeOf(info, r0 + 4), "第" + sheets::formatCountNumeral(spread) + "页", 16, 0,
          xl::kCenter, 0, 1, 0);
    write(rangeOf(info, r0 + 5), side.hallName, 30, 1, hallAlign, 0, 1, 0);
    for (int j = 1; j <= 5; ++j)
        write(rangeOf(labels, r0 + j), generationLabel(table, t, j), 16, 0, xl::kCenter, 0, 1, 0);
}

int FiveGenVerticalSheet::formatSpreads(const FiveGenTable& table, int spreadOffset)
{
    sheets::setPageMargins(50, 50, 50, 41);
    setFiveGenVerticalColumnWidths();
    const int spreads = table.nextFreePosition / 2;
    m_progress.setValue(0);
    m_progress.setMaximum(spreads);
    m_progress.setCaption("请稍等...正在对总数" + decimal(table.tableCount) + "之" +
                          decimal(table.tableIndex) + "的数据版面格式化！");
    const bool firstSpreadEven = (spreadOffset + 1) % 2 == 0;
    for (int t = 1; t <= spreads; ++t) {
        const int g = spreadOffset + t;
        const int r0 = firstRowOf(g);
        // One printed page per spread, whatever the viewer's own breaks.
        sheets::addRowPageBreak(r0);
        sheets::setRowHeight(rangeOf('A', r0), kHeadingRowHeight);
        for (int j = 1; j <= 5; ++j)
            sheets::setRowHeight(rangeOf('A', r0 + j), 138);
        if (table.order == TableOrder::ByGeneration)
            mergeHeadings(r0);
        writeSideColumns(table, t, r0, g, firstSpreadEven);
        for (int j = 1; j <= 5; ++j) {
            sheets::setBorderAround(rangeOf('B', r0 + j, 'S', r0 + j), xl::kContinuous);
            if (j == 1)
                m_progress.advance();
        }
        sheets::setBorderAround(rangeOf('A', r0, 'T', r0 + 5), xl::kDouble);
    }
    m_progress.setValue(0);
    return spreads;
}

} // namespace tables
