#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>

namespace office
{

// Reads a spreadsheet file into a workbook model holding its sheets' cell
// texts and merged areas: .xlsx and .ods through liborcus, .xls (BIFF)
// through FreeXL. A number reads as its shortest text ("3", "0.25"), a
// formula as its cached result. Returns nullptr and sets *error on failure.
std::unique_ptr<Workbook> readWorkbook(const std::string& path, std::string* error = nullptr);

// Shortest text that reads back as the same number.
std::string numberText(double value);

} // namespace office
