#pragma once

// Sheet 1 of the session's workbook and its cells' texts, for the output tests.

#include "platform/office/CellRange.h"
#include "platform/office/Sheet.h"
#include "sheets/ExcelSession.h"

#include <QString>

#include <string_view>

namespace testsupport
{

inline office::Sheet& sheet1()
{
    return *sheets::activeSheet();
}

inline QString cellText(const office::Sheet& sheet, int row, int column)
{
    const std::string_view t = sheet.text(row, column);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// The text of a cell given as "B3".
inline QString cellText(const office::Sheet& sheet, const char* cell)
{
    const auto r = office::parseRange(cell);
    return cellText(sheet, r->firstRow, r->firstColumn);
}

// The text of a cell of sheet 1.
inline QString text(int row, int column)
{
    return cellText(sheet1(), row, column);
}

} // namespace testsupport
