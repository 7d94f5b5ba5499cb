#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>

namespace office
{

// Reads .xlsx or .ods (kind "xlsx" or "ods") with liborcus.
std::unique_ptr<Workbook> readWithOrcus(const std::string& path, bool ods, std::string* error);

} // namespace office
