#include "platform/office/WorkbookReader.h"

#include "platform/office/FreexlReader.h"
#include "platform/office/OdsReader.h"
#include "platform/office/OrcusReader.h"
#include "platform/office/SheetFormat.h"
#include "platform/office/ZipArchive.h"

#include <charconv>
#include <cmath>
#include <vector>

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
        return readWithFreexl(path, error);
    case SheetFormat::Ods:
        return readOds(path, error);
    case SheetFormat::Xlsx: {
        // Every entry is inflated once, counted, before liborcus sees the
        // file: none may be larger than claimed or than the limits.
        ZipArchive zip;
        std::uint64_t total = 0;
        bool ok = zip.open(path);
        for (std::size_t i = 0; ok && i < zip.entries().size(); ++i) {
            const ZipArchive::Entry& entry = zip.entries()[i];
            total += entry.uncompressedSize;
            ok = total <= kMaxZipBytes && zip.read(entry, kMaxZipEntryBytes, nullptr);
            if (!ok && zip.error().empty())
                why =
                    "the unpacked file would exceed " + std::to_string(kMaxZipBytes >> 20) + " MB";
        }
        if (ok)
            return readWithOrcus(path, false, error);
        if (why.empty())
            why = zip.error();
        break;
    }
    case SheetFormat::Unknown:
        break;
    }
    if (error)
        *error = "cannot read " + path + ": " + why;
    return nullptr;
}

} // namespace office
