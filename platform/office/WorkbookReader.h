#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>

namespace office
{

// Reads a spreadsheet file into a workbook model holding its sheets' cell
// texts and merged areas: .xlsx, .ods and .xls (BIFF8) with our own readers. A number reads as its shortest text ("3", "0.25"), a
// formula as its cached result. A file that cannot be read fully gives
// nullptr and sets *error to the reason, in Chinese, without the path.
std::unique_ptr<Workbook> readWorkbook(const std::string& path, std::string* error = nullptr);

// Shortest text that reads back as the same number.
std::string numberText(double value);

} // namespace office
