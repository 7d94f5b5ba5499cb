#include "biographies/BiographySheet.h"

#include "platform/office/ExcelConstants.h"
#include "platform/text/ChineseScript.h"
#include "sheets/ExcelSession.h"
#include "sheets/SheetHelpers.h"

namespace biographies
{

namespace
{

namespace xl = office::xl;
using sheets::RangeFormat;

constexpr int kColumns = 16; // A to P
constexpr double kRowsNameHeight = 36;
constexpr double kRowsLineHeight = 23;
constexpr double kRangeNameHeight = 40;
constexpr double kRangeBodyHeight = 138;

using sheets::area;
using sheets::cell;

std::string rowRange(int row)
{
    return cell('A', row);
}

// What a page prints, converted when the output is traditional.
std::string shown(const BiographySheetTexts& texts, std::string_view text)
{
    return texts.traditional ? text::convertToTraditional(text) : std::string(text);
}

void writeNameRow(const std::string& range, const std::string& name, const std::string& font)
{
    sheets::writeRange({.range = range,
                        .merge = 1,
                        .value = name,
                        .fontName = font,
                        .fontSize = 20,
                        .horizontalAlignment = xl::kCenter,
                        .verticalAlignment = xl::kCenter,
                        .lineStyle = xl::kContinuous,
                        .wrapText = 1});
}

void writeRowsBody(const BiographyPage& page, int r, bool odd, const BiographySheetTexts& texts)
{
    const char first = odd ? 'A' : 'B';
    const char last = odd ? 'O' : 'P';
    for (std::size_t j = 0; j < page.body.size(); ++j) {
        const int row = r + 2 + int(j);
        sheets::writeRange({.range = area(first, row, last, row),
                            .merge = 1,
                            .value = shown(texts, page.body[j]),
                            .fontName = texts.font,
                            .fontSize = texts.bodyFontSize,
                            .verticalAlignment = xl::kCenter,
                            .lineStyle = xl::kLineNone,
                            .shrinkToFit = 1});
    }
}

void writeHorizontalBody(const BiographyPage& page, int r, bool odd,
                         const BiographySheetTexts& texts)
{
    sheets::writeRange(
        {.range = odd ? area('A', r + 2, 'O', r + 6) : area('B', r + 2, 'P', r + 6),
         .merge = 1,
         .value = shown(texts, page.body.empty() ? std::string_view() : page.body[0]),
         .fontName = texts.font,
         .fontSize = texts.bodyFontSize,
         .horizontalAlignment = xl::kGeneral,
         .verticalAlignment = xl::kTop,
         .wrapText = 1});
}

void writeVerticalBody(const BiographyPage& page, int r, bool odd, const BiographySheetTexts& texts)
{
    // Line 1 stands in the rightmost text column, the others leftwards.
    for (std::size_t j = 0; j < page.body.size(); ++j) {
        const char column = char((odd ? 'P' : 'O') - int(j));
        sheets::writeRange({.range = area(column, r + 2, column, r + 6),
                            .merge = 1,
                            .value = shown(texts, page.body[j]),
                            .fontName = texts.font,
                            .fontSize = texts.bodyFontSize,
                            .horizontalAlignment = xl::kCenter,
                            .verticalAlignment = xl::kTop,
                            .lineStyle = xl::kLineNone,
                            .shrinkToFit = 1,
                            .verticalText = 1});
    }
}

void setPageRowHeights(BiographyLayout layout, int r)
{
    if (layout == BiographyLayout::Rows) {
        for (int row = r + 2; row <= r + 31; ++row)
            sheets::setRowHeight(rowRange(row), kRowsLineHeight);
        sheets::setRowHeight(rowRange(r + 1), kRowsNameHeight);
        return;
    }
    for (int row = r + 2; row <= r + 6; ++row)
        sheets::setRowHeight(rowRange(row), kRangeBodyHeight);
    sheets::setRowHeight(rowRange(r + 1), kRangeNameHeight);
}

// Height of the page's rows as the sheet holds them, in points.
// Top of a page's first row as the sheet lays rows out (whole pixels), so a
// photo lands where the page begins in every viewer.
double pageTopOf(int row)
{
    const office::Sheet* sheet = sheets::activeSheet();
    return sheet ? sheet->rowTop(row) : 0;
}

} // namespace

void writeBiographySideColumn(BiographyLayout layout, int page, int firstRow, char column,
                              const BiographySheetTexts& texts)
{
    struct Cell {
        int top, bottom;
        std::string value;
        double size;
        int vertical;
        int shrink = 0;
    };
    const int r = firstRow;
    const bool rows = layout == BiographyLayout::Rows;
    const Cell cells[] = {
        {rows ? r + 1 : r + 2, rows ? r + 7 : r + 2, shown(texts, texts.genealogyName), 30,
         xl::kTop},
        {rows ? r + 8 : r + 3, rows ? r + 13 : r + 3, texts.volumeTable, 18, xl::kCenter},
        {rows ? r + 14 : r + 4, rows ? r + 19 : r + 4, shown(texts, texts.volumeDescription), 18,
         xl::kCenter},
        // From 第一千页 on the label is longer than its cell: shrunk, as the
        // tables' page labels are, instead of cut.
        {rows ? r + 20 : r + 5, rows ? r + 25 : r + 5, pageLabel(page), 18, xl::kCenter, 1},
        {rows ? r + 26 : r + 6, rows ? r + 31 : r + 6, shown(texts, texts.hallName), 30,
         xl::kCenter},
    };
    for (const Cell& c : cells)
        sheets::writeRange({.range = area(column, c.top, column, c.bottom),
                            .merge = c.top != c.bottom ? 1 : 0,
                            .value = c.value,
                            .fontName = texts.font,
                            .fontSize = c.size,
                            .bold = 1,
                            .horizontalAlignment = xl::kCenter,
                            .verticalAlignment = c.vertical,
                            .lineStyle = xl::kContinuous,
                            .shrinkToFit = c.shrink,
                            .verticalText = 1});
}

void writeBiographySheet(BiographyLayout layout, const std::vector<BiographyPage>& pages,
                         const BiographySheetTexts& texts, const std::function<void(int)>& pageDone)
{
    const LayoutParameters& p = layoutParameters(layout);
    for (int c = 1; c <= kColumns; ++c)
        sheets::setColumnWidth(sheets::toColumnLetters(c) + "1", kBiographyColumnWidth);
    // Converting once gives the same texts as converting on every page.
    BiographySheetTexts page = texts;
    if (texts.traditional) {
        page.genealogyName = text::convertToTraditional(texts.genealogyName);
        page.hallName = text::convertToTraditional(texts.hallName);
        page.volumeDescription = text::convertToTraditional(texts.volumeDescription);
    }
    BiographySheetTexts asIs = page;
    asIs.traditional = false;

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
        if (!entry.isPhotoPage) {
            if (layout == BiographyLayout::Rows)
                writeRowsBody(entry, r, odd, texts);
            else if (layout == BiographyLayout::Horizontal)
                writeHorizontalBody(entry, r, odd, texts);
            else
                writeVerticalBody(entry, r, odd, texts);
        }
        const bool nameLeft = vertical ? !odd : odd; // name row A:O, else B:P
        writeNameRow(nameLeft ? area('A', r + 1, 'O', r + 1) : area('B', r + 1, 'P', r + 1),
                     shown(texts, printedName(layout, entry.name)), texts.font);
        writeBiographySideColumn(layout, number, r, odd ? p.sideColumnOdd : p.sideColumnEven, asIs);
        if (entry.isPhotoPage)
            sheets::insertPicture(entry.photoPath, 0, 1, odd ? p.pictureLeftOdd : p.pictureLeftEven,
                                  pageTopOf(r + 1) + p.pictureOffsetTop, kBiographyPictureWidth,
                                  p.pictureHeight);
        sheets::setBorderAround(area('A', r + 1, 'P', r + p.rowsPerPage), xl::kDouble);
        if (!vertical && pageDone)
            pageDone(number);
    }
    sheets::setPageMargins(50, 50, 50, 41);
}

} // namespace biographies
