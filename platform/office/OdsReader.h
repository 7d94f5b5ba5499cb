#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>

namespace office
{

// Reads an OpenDocument spreadsheet (.ods): cell values and merged areas of
// every sheet, from its content.xml (inflated as it is parsed). Dates and
// times read in the form of the other formats ("1987-12-30 12:30:00",
// "12:30:00"). A text is never cut: one over the cell limit, counted in
// characters, and a formula saved without its result refuse the file.
// Reasons for a refusal are in Chinese.
// Only columns 1 .. columns are read (0: all).
std::unique_ptr<Workbook> readOds(const std::string& path, std::string* error, int columns = 0);

} // namespace office
