#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>

namespace office
{

// Reads a spreadsheet file into a workbook model holding its sheets' cell
// texts and merged areas: .xlsx, .ods and .xls (BIFF8) with our own readers.
// A number reads as the sheet shows it, through its number format ("010001"
// for "000000", "25%" for "0%") or as General shows it ("0.3"), a formula
// as its cached result. A file that cannot be read fully gives nullptr and
// sets *error to the reason, in Chinese, without the path.
// With `columns` (0: all), only columns 1 .. columns are read: a cell past
// them is neither stored nor checked. A sheet with a cell that cannot be
// read as the sheet shows it keeps the reason (Workbook::sheetProblem) and
// no cells; when no sheet is left readable the file is refused with the
// first sheet's reason.
std::unique_ptr<Workbook> readWorkbook(const std::string& path, std::string* error = nullptr,
                                       int columns = 0);

} // namespace office
