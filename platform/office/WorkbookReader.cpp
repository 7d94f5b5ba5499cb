#include "platform/office/WorkbookReader.h"

#include "platform/office/OdsReader.h"
#include "platform/office/SheetFormat.h"
#include "platform/office/XlsReader.h"
#include "platform/office/XlsxReader.h"

#include <charconv>
#include <cmath>

namespace office
{

std::string numberText(double value)
{
    if (value == 0)
        return "0";
    // Plain digits for everyday magnitudes (a phone number must not read as
    // 1.38e+10); exponent notation only far outside them.
    char buffer[400];
    const double magnitude = std::fabs(value);
    const auto format = magnitude >= 1e-4 && magnitude < 1e15 ? std::chars_format::fixed
                                                              : std::chars_format::general;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return std::string(buffer, result.ptr);
}

std::unique_ptr<Workbook> readWorkbook(const std::string& path, std::string* error)
{
    std::string why;
    switch (detectSheetFormat(path, &why)) {
    case SheetFormat::Xls:
        return readXls(path, error);
    case SheetFormat::Ods:
        return readOds(path, error);
    case SheetFormat::Xlsx:
        return readXlsx(path, error);
    case SheetFormat::Unknown:
        break;
    }
    if (error)
        *error = why;
    return nullptr;
}

} // namespace office
