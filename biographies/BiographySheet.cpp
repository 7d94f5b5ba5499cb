#include "biographies/BiographySheet.h"

#include "platform/office/ExcelConstants.h"
#include "platform/office/Sheet.h"
#include "platform/office/TextFit.h"
#include "platform/text/ChineseScript.h"
#include "sheets/CellWriter.h"
#include "sheets/ExcelSession.h"
#include "sheets/SheetHelpers.h"

namespace biographies
{

namespace
{

namespace xl = office::xl;
using office::CellRange;
using sheets::CellWriter;

constexpr int kColumns = 16; // A to P
constexpr double kRowsNameHeight = 36;
constexpr double kRowsLineHeight = 23;
constexpr double kRangeNameHeight = 40;
constexpr double kRangeBodyHeight = 138;
constexpr double kNameSize = 20;
// Room across a column's cell, inside the padding the painter leaves.
const double kColumnTextWidth =
    office::columnWidthPixels(kBiographyColumnWidth) * office::kPointsPerPixel -
    2 * office::kCellTextPadding;

// The cells between two corners of single-letter columns.
CellRange cells(char firstColumn, int firstRow, char lastColumn, int lastRow)
{
    return {firstRow, firstColumn - 'A' + 1, lastRow, lastColumn - 'A' + 1};
}

// What a page prints, converted when the output is traditional.
std::string shown(const BiographySheetTexts& texts, std::string_view text)
{
    return texts.traditional ? text::convertToTraditional(text) : std::string(text);
}

// The body text of a layout, its format worked out once.
CellWriter bodyWriter(BiographyLayout layout, const BiographySheetTexts& texts)
{
    switch (layout) {
    case BiographyLayout::Rows:
        return CellWriter({.merge = 1,
                           .fontName = texts.font,
                           .fontSize = texts.bodyFontSize,
                           .verticalAlignment = xl::kCenter,
                           .lineStyle = xl::kLineNone,
                           .shrinkToFit = 1});
    case BiographyLayout::Horizontal:
        return CellWriter({.merge = 1,
                           .fontName = texts.font,
                           .fontSize = texts.bodyFontSize,
                           .horizontalAlignment = xl::kGeneral,
                           .verticalAlignment = xl::kTop,
                           .wrapText = 1});
    case BiographyLayout::Vertical:
        break;
    }
    return CellWriter({.merge = 1,
                       .fontName = texts.font,
                       .fontSize = texts.bodyFontSize,
                       .horizontalAlignment = xl::kCenter,
                       .verticalAlignment = xl::kTop,
                       .lineStyle = xl::kLineNone,
                       .shrinkToFit = 1,
                       .verticalText = 1});
}

sheets::RangeFormat nameFormat(const BiographySheetTexts& texts, double size = kNameSize)
{
    return {.merge = 1,
            .fontName = texts.font,
            .fontSize = size,
            .horizontalAlignment = xl::kCenter,
            .verticalAlignment = xl::kCenter,
            .lineStyle = xl::kContinuous,
            .wrapText = 1};
}

// The name row's text across 15 columns, at 20 points or, for a long name,
// as much less as keeps its lines inside the row.
void writeName(const CellWriter& writer, const CellRange& range, const std::string& name,
               double rowHeight, const BiographySheetTexts& texts)
{
    const double width =
        15 * office::columnWidthPixels(kBiographyColumnWidth) * office::kPointsPerPixel;
    const double size =
        office::fittingFontSize(name, texts.font, kNameSize, width, rowHeight, false, true);
    if (size < kNameSize) {
        sheets::RangeFormat f = nameFormat(texts, size);
        f.value = name;
        sheets::writeRange(range, f);
    } else {
        writer.write(range, name);
    }
}

void writeBody(BiographyLayout layout, const CellWriter& writer, const BiographyPage& page, int r,
               bool odd, const BiographySheetTexts& texts)
{
    auto write = [&](const CellRange& range, std::string_view text) {
        if (texts.traditional)
            writer.write(range, text::convertToTraditional(text));
        else
            writer.write(range, text);
    };
    switch (layout) {
    case BiographyLayout::Rows:
        for (std::size_t j = 0; j < page.body.size(); ++j) {
            const int row = r + 2 + int(j);
            write(odd ? cells('A', row, 'O', row) : cells('B', row, 'P', row), page.body[j]);
        }
        break;
    case BiographyLayout::Horizontal:
        write(odd ? cells('A', r + 2, 'O', r + 6) : cells('B', r + 2, 'P', r + 6),
              page.body.empty() ? std::string_view() : page.body[0]);
        break;
    case BiographyLayout::Vertical:
        // Line 1 stands in the rightmost text column, the others leftwards.
        for (std::size_t j = 0; j < page.body.size(); ++j) {
            const char column = char((odd ? 'P' : 'O') - int(j));
            write(cells(column, r + 2, column, r + 6), page.body[j]);
        }
        break;
    }
}

void setPageRowHeights(BiographyLayout layout, int r)
{
    // Row by row: a page running past the grid keeps the heights of its
    // rows inside it.
    auto setHeight = [](int row, double height) {
        sheets::setRowHeight(cells('A', row, 'A', row), height);
    };
    if (layout == BiographyLayout::Rows) {
        for (int row = r + 2; row <= r + 31; ++row)
            setHeight(row, kRowsLineHeight);
        setHeight(r + 1, kRowsNameHeight);
        return;
    }
    for (int row = r + 2; row <= r + 6; ++row)
        setHeight(row, kRangeBodyHeight);
    setHeight(r + 1, kRangeNameHeight);
}

// Top of a page's first row as the sheet lays rows out (whole pixels), so a
// photo lands where the page begins in every viewer.
double pageTopOf(int row)
{
    const office::Sheet* sheet = sheets::activeSheet();
    return sheet ? sheet->rowTop(row) : 0;
}

// The side column of every page: its five cells, their texts converted and
// their formats worked out once.
class SideColumn
{
  public:
    SideColumn(BiographyLayout layout, const BiographySheetTexts& texts)
        : m_rows(layout == BiographyLayout::Rows),
          m_genealogyName(shown(texts, texts.genealogyName)), m_volumeTable(texts.volumeTable),
          m_volumeDescription(shown(texts, texts.volumeDescription)),
          m_hallName(shown(texts, texts.hallName)),
          // From 第一千页 on the label is longer than its cell: shrunk, as
          // the tables' page labels are, instead of cut.
          m_formats{format(texts, 30, xl::kTop), format(texts, 18, xl::kCenter),
                    format(texts, 18, xl::kCenter), format(texts, 18, xl::kCenter, 1),
                    format(texts, 30, xl::kCenter)},
          m_writers{CellWriter(m_formats[0]), CellWriter(m_formats[1]), CellWriter(m_formats[2]),
                    CellWriter(m_formats[3]), CellWriter(m_formats[4])}
    {
    }

    void write(int page, int firstRow, char column) const
    {
        // Row lines: rows 1-7, 8-13, 14-19, 20-25 and 26-31 of the page;
        // else rows 2 to 6, one each.
        struct Rows {
            int top, bottom;
        };
        const Rows rowLines[] = {{1, 7}, {8, 13}, {14, 19}, {20, 25}, {26, 31}};
        const std::string label = pageLabel(page);
        const std::string_view values[] = {m_genealogyName, m_volumeTable, m_volumeDescription,
                                           label, m_hallName};
        for (int i = 0; i < 5; ++i) {
            const Rows rows = m_rows ? rowLines[i] : Rows{2 + i, 2 + i};
            const CellRange range =
                cells(column, firstRow + rows.top, column, firstRow + rows.bottom);
            const double height =
                m_rows ? (rows.bottom - rows.top + 1) * kRowsLineHeight : kRangeBodyHeight;
            const sheets::RangeFormat& f = m_formats[i];
            const double size = f.shrinkToFit ? f.fontSize : stackedSize(values[i], f, height);
            if (size < f.fontSize) {
                sheets::RangeFormat smaller = f;
                smaller.fontSize = size;
                smaller.value = values[i];
                sheets::writeRange(range, smaller);
            } else {
                m_writers[i].write(range, values[i]);
            }
        }
    }

  private:
    sheets::RangeFormat format(const BiographySheetTexts& texts, double size, int vertical,
                               int shrink = 0) const
    {
        return {.merge = m_rows ? 1 : 0,
                .fontName = texts.font,
                .fontSize = size,
                .bold = 1,
                .horizontalAlignment = xl::kCenter,
                .verticalAlignment = vertical,
                .lineStyle = xl::kContinuous,
                .shrinkToFit = shrink,
                .verticalText = 1};
    }

    // A side text at its own size, or, when its characters do not fit one
    // under the other in the cell's height, at the half-point size at which
    // they do in every viewer. The width is left as it is: a character as
    // wide as the column prints whole.
    static double stackedSize(std::string_view text, const sheets::RangeFormat& f, double height)
    {
        double count = 0;
        for (const char c : text)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '\r' && c != '\n')
                ++count;
        return office::shrunkStackSize(f.fontSize, count, office::stackPitchEms(f.fontName), 0,
                                       height - 2, kColumnTextWidth);
    }

    bool m_rows;
    std::string m_genealogyName, m_volumeTable, m_volumeDescription, m_hallName;
    sheets::RangeFormat m_formats[5];
    CellWriter m_writers[5];
};

} // namespace

void writeBiographySideColumn(BiographyLayout layout, int page, int firstRow, char column,
                              const BiographySheetTexts& texts)
{
    SideColumn(layout, texts).write(page, firstRow, column);
}

void writeBiographySheet(BiographyLayout layout, const std::vector<BiographyPage>& pages,
                         const BiographySheetTexts& texts, const std::function<void(int)>& pageDone)
{
    const LayoutParameters& p = layoutParameters(layout);
    for (int c = 1; c <= kColumns; ++c)
        sheets::setColumnWidth(sheets::toColumnLetters(c) + "1", kBiographyColumnWidth);
    const CellWriter body = bodyWriter(layout, texts);
    const CellWriter name(nameFormat(texts));
    // Converting once gives the same texts as converting on every page.
    const SideColumn side(layout, texts);

    // Every page's row heights first: the row tops that place the photos are
    // then summed once, not again after each page.
    for (std::size_t i = 0; i < pages.size(); ++i)
        setPageRowHeights(layout, int(i) * p.rowsPerPage);

    for (std::size_t i = 0; i < pages.size(); ++i) {
        const BiographyPage& entry = pages[i];
        const int number = int(i) + 1;
        const int r = int(i) * p.rowsPerPage;
        const bool odd = number % 2 == 1;
        const bool vertical = layout == BiographyLayout::Vertical;
        // The vertical layout counts a page as it begins it.
        if (vertical && pageDone)
            pageDone(number);
        if (number > 1)
            sheets::addRowPageBreak(r + 1);
        if (!entry.isPhotoPage)
            writeBody(layout, body, entry, r, odd, texts);
        const bool nameLeft = vertical ? !odd : odd; // name row A:O, else B:P
        writeName(name, nameLeft ? cells('A', r + 1, 'O', r + 1) : cells('B', r + 1, 'P', r + 1),
                  shown(texts, printedName(layout, entry.name)),
                  layout == BiographyLayout::Rows ? kRowsNameHeight : kRangeNameHeight, texts);
        side.write(number, r, odd ? p.sideColumnOdd : p.sideColumnEven);
        if (entry.isPhotoPage)
            sheets::insertPicture(entry.photoPath, 0, 1, odd ? p.pictureLeftOdd : p.pictureLeftEven,
                                  pageTopOf(r + 1) + p.pictureOffsetTop, kBiographyPictureWidth,
                                  p.pictureHeight, office::PictureFit::Proportional);
        sheets::setBorderAround(cells('A', r + 1, 'P', r + p.rowsPerPage), xl::kDouble);
        if (!vertical && pageDone)
            pageDone(number);
    }
    sheets::setPageMargins(50, 50, 50, 41);
}

} // namespace biographies
