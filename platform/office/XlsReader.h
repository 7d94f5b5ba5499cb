#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>

namespace office
{

// Reads a BIFF8 .xls workbook (Excel 97 and later, LibreOffice): every
// worksheet's cells from the records of its workbook stream (shared and
// inline strings, however many CONTINUE records they run over, numbers,
// RK numbers, formula results, booleans and errors), numbers in a date or
// time format as the date written out. The compound file and every record
// are checked against the file. A file that cannot be read whole (damaged
// records, a password, an older BIFF version, a text past the cell limit)
// gives nullptr and *error (in Chinese).
// Only columns 1 .. columns are read (0: all).
std::unique_ptr<Workbook> readXls(const std::string& path, std::string* error, int columns = 0);

// The reason given for a workbook protected by a password.
inline constexpr const char* kPasswordProtected =
    "文件有密码保护（已加密），请先在电子表格程序中去掉密码并保存";

} // namespace office
