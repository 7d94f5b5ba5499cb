#include "sheets/SheetHelpers.h"

#include "platform/office/ExcelConstants.h"
#include "platform/text/ChineseScript.h"
#include "sheets/ExcelSession.h"

namespace sheets
{

namespace
{

using office::CellRange;
namespace xl = office::xl;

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
    if (const auto range = office::parseRange(format.range))
        writeRange(*range, format);
}

void writeRange(const CellRange& range, const RangeFormat& format)
{
    office::Sheet* sheet = activeSheet();
    if (!sheet || !range.isInGrid())
        return;
    if (format.merge == 1)
        sheet->merge(range);
    // Value, font, alignment, flags and borders set separate properties, so
    // they are applied in one pass over the cells.
    sheet->writeCells(range, format.value, patchOf(*sheet, format),
                      xl::lineStyle(format.lineStyle));
}

void setRowHeight(const std::string& range, double height)
{
    if (const auto r = office::parseRange(range))
        setRowHeight(*r, height);
}

void setRowHeight(const CellRange& range, double height)
{
    office::Sheet* sheet = activeSheet();
    if (sheet && range.isInGrid())
        sheet->setRowHeight(range.firstRow, range.lastRow, height);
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
    if (!sheet || row < 1 || column < 1 || row > office::kMaxRows || column > office::kMaxColumns)
        return {};
    return text::convertToSimplified(sheet->text(row, column));
}

void setBorderLineStyle(const std::string& range, int edge, int lineStyle)
{
    if (const auto r = office::parseRange(range))
        setBorderLineStyle(*r, edge, lineStyle);
}

void setBorderLineStyle(const CellRange& r, int edge, int lineStyle)
{
    office::Sheet* sheet = activeSheet();
    const auto style = xl::lineStyle(lineStyle);
    if (!style || !sheet || !r.isInGrid())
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

void setBorderAround(const std::string& range, int lineStyle)
{
    if (const auto r = office::parseRange(range))
        setBorderAround(*r, lineStyle);
}

void setBorderAround(const CellRange& range, int lineStyle)
{
    office::Sheet* sheet = activeSheet();
    const auto style = xl::lineStyle(lineStyle);
    if (style && sheet && range.isInGrid())
        sheet->setOutline(range, *style);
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
                   int width, int height)
{
    if (office::Sheet* sheet = activeSheet())
        sheet->insertPicture(file, left, top, width, height);
}

void setBorderColor(const std::string& range, int color)
{
    office::Sheet* sheet;
    CellRange r;
    if (target(range, &sheet, &r))
        sheet->setLineColor(r, xl::colorToRgb(color));
}

void addRowPageBreak(int row)
{
    office::Sheet* sheet = activeSheet();
    if (sheet && row > 1 && row <= office::kMaxRows)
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

} // namespace sheets
