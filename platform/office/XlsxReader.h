#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>

namespace office
{

// Reads an Office Open XML workbook (.xlsx): every sheet's cell values and
// merged areas. Part names are followed through the package relationships,
// relative or absolute. Shared strings, inline strings and rich text runs
// read as their text with their _xHHHH_ escapes decoded, booleans as
// TRUE/FALSE, formulas as their cached result, numbers in a date or time
// format as the date written out (2008-01-01, 12:30:00). Sheet parts are
// inflated as they are parsed, never held whole. A cell that cannot be read
// fully (a missing shared string, an unknown kind, a formula saved without
// its result, a row written twice) refuses the whole file. Returns nullptr
// with *error (in Chinese) on failure.
// Only columns 1 .. columns are read (0: all).
std::unique_ptr<Workbook> readXlsx(const std::string& path, std::string* error, int columns = 0);

} // namespace office
