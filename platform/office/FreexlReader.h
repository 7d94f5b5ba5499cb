#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>

namespace office
{

// Reads a BIFF .xls file with FreeXL (values only).
std::unique_ptr<Workbook> readWithFreexl(const std::string& path, std::string* error);

} // namespace office
