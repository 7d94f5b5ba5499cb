#include "tables/FiveGenCells.h"

#include "platform/office/ExcelConstants.h"
#include "platform/office/Sheet.h"
#include "platform/office/TextFit.h"
#include "sheets/ExcelSession.h"
#include "sheets/SheetHelpers.h"
#include "tables/TableText.h"

namespace tables
{

namespace xl = office::xl;

namespace
{

constexpr double kHeadingSize = 18;
constexpr double kHeadingRowHeight = 40;

// The cell's text as written, not converted.
std::string sheetText(int row, int column)
{
    const office::Sheet* sheet = sheets::activeSheet();
    return sheet ? std::string(sheet->text(row, column)) : std::string();
}

int columnNumber(char letter)
{
    return letter - 'A' + 1;
}

} // namespace

sheets::RangeFormat memberNameFormat(const std::string& fontName, bool shrinkToFit)
{
    sheets::RangeFormat f;
    f.merge = 1;
    f.fontName = fontName;
    f.fontSize = 24;
    f.bold = 1;
    f.horizontalAlignment = xl::kCenter;
    f.verticalAlignment = xl::kCenter;
    f.lineStyle = xl::kLineNone;
    f.shrinkToFit = shrinkToFit ? 1 : 0;
    f.verticalText = 1;
    return f;
}

double pointsAcross(int columns, double width)
{
    return columns * office::columnWidthPixels(width) * office::kPointsPerPixel;
}

sheets::RangeFormat spreadHeadingFormat(const std::string& fontName, bool verticalText,
                                        const std::string& heading, double width)
{
    sheets::RangeFormat f;
    f.merge = 1;
    f.value = heading;
    f.fontName = fontName;
    f.fontSize = office::fittingFontSize(heading, fontName, kHeadingSize, width, kHeadingRowHeight,
                                         verticalText, true);
    f.horizontalAlignment = xl::kCenter;
    f.verticalAlignment = xl::kCenter;
    f.wrapText = 1;
    f.verticalText = verticalText ? 1 : 0;
    return f;
}

void mergeSpreadHeadings(int row, char leftFirst, char leftLast, char rightFirst, char rightLast,
                         const std::string& fontName, bool verticalText, double pageWidth)
{
    const std::string left = sheets::readCellText(1, row, columnNumber(leftFirst));
    const std::string right = sheets::readCellText(1, row, columnNumber(rightFirst));
    auto write = [&](const office::CellRange& range, const std::string& value) {
        const double width = range.lastColumn == columnNumber(rightLast) &&
                                     range.firstColumn == columnNumber(leftFirst)
                                 ? 2 * pageWidth
                                 : pageWidth;
        sheets::writeRange(range, spreadHeadingFormat(fontName, verticalText, value, width));
    };
    const office::CellRange leftHalf = rangeOf(leftFirst, row, leftLast, row);
    const office::CellRange rightHalf = rangeOf(rightFirst, row, rightLast, row);
    const office::CellRange whole = rangeOf(leftFirst, row, rightLast, row);
    if (left == right) {
        const std::string heading = sheetText(row, columnNumber(leftFirst));
        write(leftHalf, "");
        write(rightHalf, "");
        write(whole, heading);
    } else if (right.empty()) {
        const std::string heading = sheetText(row, columnNumber(leftFirst));
        write(leftHalf, "");
        write(whole, heading);
    } else if (left.empty()) {
        const std::string heading = sheetText(row, columnNumber(rightFirst));
        write(rightHalf, "");
        write(whole, heading);
    }
}

} // namespace tables
