#pragma once

#include "platform/office/Workbook.h"

#include <string>

namespace office
{

// Saves the workbook as Office Open XML (.xlsx) at path. The file is written
// to a temporary name in the same folder and renamed over path only when
// complete, so an older file at path survives any failure. Returns false and
// sets *error (when given) to the reason on failure, and *errorNumber to the
// errno of the file operation that failed (0 when none did).
bool saveXlsx(const Workbook& book, const std::string& path, std::string* error = nullptr,
              int* errorNumber = nullptr);

} // namespace office
