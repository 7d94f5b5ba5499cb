#include "sheets/SheetHelpers.h"
#include "sheets/CellWriter.h"

#include "platform/office/ExcelConstants.h"
#include "platform/office/PictureFile.h"
#include "platform/text/ChineseScript.h"
#include "platform/ui/PaintedWhileBusy.h"
#include "sheets/ExcelSession.h"
#include "sheets/TextHelpers.h"

#include <algorithm>

namespace sheets
{

namespace
{

using office::CellRange;
namespace xl = office::xl;

// Pictures of up to this many pixels are read in a few tens of milliseconds.
constexpr long long kReadInPlacePixels = 2'000'000;

// Sheet 1 and the parsed range, or nothing.
bool target(const std::string& text, office::Sheet** sheet, CellRange* range)
{
    *sheet = activeSheet();
    const auto parsed = office::parseRange(text);
    if (!*sheet || !parsed)
        return false;
    *range = *parsed;
    return true;
}

office::FormatPatch patchOf(office::Sheet& sheet, const RangeFormat& f)
{
    office::FormatPatch patch;
    patch.fontName = sheet.fontNameIndex(f.fontName);
    if (f.fontSize >= 1 && f.fontSize <= 409)
        patch.fontSize = float(f.fontSize);
    patch.setBold = f.bold == 1;
    if (const auto h = xl::horizontalAlignment(f.horizontalAlignment)) {
        patch.horizontal = *h;
        patch.setHorizontal = true;
    }
    if (const auto v = xl::verticalAlignment(f.verticalAlignment)) {
        patch.vertical = *v;
        patch.setVertical = true;
    }
    patch.setShrink = f.shrinkToFit == 1;
    patch.setWrap = f.wrapText == 1;
    patch.setStacked = f.verticalText == 1;
    return patch;
}

// The value as the range's cell prints it: a tab or another control
// character as a full-width space, a line break kept only where the cell
// wraps (other programs break a line there even when it does not).
std::string_view printedValue(const office::Sheet& sheet, const CellRange& r,
                              const office::FormatPatch& patch, std::string_view value,
                              std::string& buffer)
{
    if (!hasControlCharacter(value))
        return value;
    const bool wraps = patch.setWrap || sheet.format(r.firstRow, r.firstColumn).wrap;
    buffer = wraps ? plainText(value) : oneLineText(value);
    return buffer;
}

// The range with its corners in order.
CellRange ordered(const CellRange& corners)
{
    return {std::min(corners.firstRow, corners.lastRow),
            std::min(corners.firstColumn, corners.lastColumn),
            std::max(corners.firstRow, corners.lastRow),
            std::max(corners.firstColumn, corners.lastColumn)};
}

// Sheet 1 and the range with its corners in order, or nothing when a corner
// lies outside the grid (its reference text would not parse).
bool target(const CellRange& corners, office::Sheet** sheet, CellRange* range)
{
    *sheet = activeSheet();
    *range = ordered(corners);
    return *sheet && range->isInGrid();
}

template <typename Range> void writeRangeAt(const Range& where, const RangeFormat& format)
{
    office::Sheet* sheet;
    CellRange r;
    if (!target(where, &sheet, &r))
        return;
    if (format.merge == 1)
        sheet->merge(r);
    // Value, font, alignment, flags and borders set separate properties, so
    // they are applied in one pass over the cells.
    const office::FormatPatch patch = patchOf(*sheet, format);
    std::string buffer;
    sheet->writeCells(r, printedValue(*sheet, r, patch, format.value, buffer), patch,
                      xl::lineStyle(format.lineStyle));
}

template <typename Range> void setRowHeightAt(const Range& where, double height)
{
    office::Sheet* sheet;
    CellRange r;
    if (target(where, &sheet, &r))
        sheet->setRowHeight(r.firstRow, r.lastRow, height);
}

template <typename Range> void setBorderLineStyleAt(const Range& where, int edge, int lineStyle)
{
    office::Sheet* sheet;
    CellRange r;
    const auto style = xl::lineStyle(lineStyle);
    if (!style || !target(where, &sheet, &r))
        return;
    using Edge = office::Sheet::Edge;
    switch (edge) {
    case xl::kEdgeLeft:
        sheet->setEdgeLine(r, Edge::Left, *style);
        break;
    case xl::kEdgeTop:
        sheet->setEdgeLine(r, Edge::Top, *style);
        break;
    case xl::kEdgeBottom:
        sheet->setEdgeLine(r, Edge::Bottom, *style);
        break;
    case xl::kEdgeRight:
        sheet->setEdgeLine(r, Edge::Right, *style);
        break;
    default:
        break;
    }
}

template <typename Range> void setBorderAroundAt(const Range& where, int lineStyle)
{
    office::Sheet* sheet;
    CellRange r;
    const auto style = xl::lineStyle(lineStyle);
    if (style && target(where, &sheet, &r))
        sheet->setOutline(r, *style);
}

template <typename Range> void setBorderColorAt(const Range& where, int color)
{
    office::Sheet* sheet;
    CellRange r;
    if (target(where, &sheet, &r))
        sheet->setLineColor(r, xl::colorToRgb(color));
}

} // namespace

void setColumnWidth(const std::string& range, double width)
{
    office::Sheet* sheet;
    CellRange r;
    if (target(range, &sheet, &r))
        sheet->setColumnWidth(r.firstColumn, r.lastColumn, width);
}

void writeRange(const RangeFormat& format)
{
    writeRangeAt(format.range, format);
}

void writeRange(const CellRange& range, const RangeFormat& format)
{
    writeRangeAt(range, format);
}

void setRowHeight(const std::string& range, double height)
{
    setRowHeightAt(range, height);
}

void setRowHeight(const CellRange& range, double height)
{
    setRowHeightAt(range, height);
}

void protectSheet(const std::string& password)
{
    if (office::Sheet* sheet = activeSheet())
        sheet->protect(password);
}

void closeExcel()
{
    excelSession().excelApp.reset();
}

void setPageMargins(int left, int right, int top, int bottom)
{
    office::Sheet* sheet = activeSheet();
    if (!sheet)
        return;
    office::PageSetup& page = sheet->pageSetup();
    page.leftMargin = left;
    page.rightMargin = right;
    page.topMargin = top;
    page.bottomMargin = bottom;
    excelSession().pageSetup = page;
}

void setPageOrientation(int orientation)
{
    office::Sheet* sheet = activeSheet();
    if (!sheet || (orientation != 1 && orientation != 2))
        return;
    sheet->pageSetup().orientation =
        orientation == 2 ? office::Orientation::Landscape : office::Orientation::Portrait;
}

std::string readCellText(int sheetNumber, int row, int column)
{
    const auto& book = excelSession().excelApp;
    const office::Sheet* sheet = book ? book->sheet(sheetNumber) : nullptr;
    if (!sheet || row < 1 || column < 1 || row > office::kMaxModelRows ||
        column > office::kMaxColumns)
        return {};
    return text::convertToSimplified(sheet->text(row, column));
}

void setBorderLineStyle(const std::string& range, int edge, int lineStyle)
{
    setBorderLineStyleAt(range, edge, lineStyle);
}

void setBorderLineStyle(const CellRange& range, int edge, int lineStyle)
{
    setBorderLineStyleAt(range, edge, lineStyle);
}

void setBorderAround(const std::string& range, int lineStyle)
{
    setBorderAroundAt(range, lineStyle);
}

void setBorderAround(const CellRange& range, int lineStyle)
{
    setBorderAroundAt(range, lineStyle);
}

void setRangeLineStyle(const std::string& range, int lineStyle)
{
    office::Sheet* sheet;
    CellRange r;
    const auto style = xl::lineStyle(lineStyle);
    if (style && target(range, &sheet, &r))
        sheet->setAllLines(r, *style);
}

void insertPicture(const std::string& file, int /*link*/, int /*save*/, double left, double top,
                   int width, int height, office::PictureFit fit)
{
    office::Sheet* sheet = activeSheet();
    if (!sheet || !(width > 0 && height > 0))
        return;
    const auto read = [&] { return office::readPictureFile(file, double(width), double(height)); };
    // A camera photo takes seconds to decode; the window repaints meanwhile.
    // A small picture is read here: a thread of its own would cost more than
    // reading it. Off the window thread it is read here in any case.
    bool here = !ui::workMovesOffThread();
    if (!here) {
        const long long pixels = office::picturePixels(file);
        here = pixels > 0 && pixels <= kReadInPlacePixels;
    }
    sheet->placePicture(file, here ? read() : ui::keepPaintedWhile(read), left, top, width, height,
                        fit);
}

void setBorderColor(const std::string& range, int color)
{
    setBorderColorAt(range, color);
}

void setBorderColor(const CellRange& range, int color)
{
    setBorderColorAt(range, color);
}

void addRowPageBreak(int row)
{
    office::Sheet* sheet = activeSheet();
    if (sheet && row > 1 && row <= office::kMaxModelRows)
        sheet->pageSetup().rowBreaks.insert(row);
}

std::string toColumnLetters(int n)
{
    return office::columnName(n);
}

std::string cell(char column, int row)
{
    // Appending (rather than string + string) keeps g++ 12 from a false
    // -Wrestrict warning.
    std::string text(1, column);
    text += std::to_string(row);
    return text;
}

std::string area(char firstColumn, int firstRow, char lastColumn, int lastRow)
{
    return cell(firstColumn, firstRow) + ":" + cell(lastColumn, lastRow);
}

// The patch is what writeRange would apply, so it is worked out here.
CellWriter::CellWriter(const RangeFormat& format)
    : m_sheet(activeSheet()), m_lines(xl::lineStyle(format.lineStyle)), m_merge(format.merge == 1)
{
    if (m_sheet)
        m_patch = patchOf(*m_sheet, format);
}

void CellWriter::write(int row, int column, std::string_view value) const
{
    if (!m_sheet)
        return;
    const CellRange range{row, column, row, column};
    std::string buffer;
    m_sheet->writeCells(range, printedValue(*m_sheet, range, m_patch, value, buffer), m_patch,
                        m_lines);
}

void CellWriter::write(const CellRange& corners, std::string_view value) const
{
    const CellRange range = ordered(corners);
    if (!m_sheet || !range.isInGrid())
        return;
    if (m_merge)
        m_sheet->merge(range);
    std::string buffer;
    m_sheet->writeCells(range, printedValue(*m_sheet, range, m_patch, value, buffer), m_patch,
                        m_lines);
}

} // namespace sheets
