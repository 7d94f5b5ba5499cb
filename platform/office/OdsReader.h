#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>

namespace office
{

// Reads an OpenDocument spreadsheet (.ods): cell values and merged areas of
// every sheet, from its content.xml. Reasons for a refusal are in Chinese.
std::unique_ptr<Workbook> readOds(const std::string& path, std::string* error);

} // namespace office
