#include "platform/office/WorkbookReader.h"

#include "platform/office/FreexlReader.h"
#include "platform/office/OdsReader.h"
#include "platform/office/OrcusReader.h"

#include <orcus/format_detection.hpp>

#include <charconv>
#include <cmath>
#include <fstream>
#include <vector>

namespace office
{

namespace
{

constexpr unsigned char kOleSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

} // namespace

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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return nullptr;
    }
    std::vector<unsigned char> head(sizeof kOleSignature);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    if (in.gcount() == std::streamsize(head.size()) &&
        std::equal(head.begin(), head.end(), std::begin(kOleSignature)))
        return readWithFreexl(path, error);
    in.clear();
    in.seekg(0);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    orcus::format_t format = orcus::format_t::unknown;
    try {
        format = orcus::detect(bytes.data(), bytes.size());
    } catch (const std::exception&) {
    }
    if (format == orcus::format_t::xlsx)
        return readWithOrcus(path, false, error);
    if (format == orcus::format_t::ods)
        return readOds(path, error);
    if (error)
        *error = "not a spreadsheet file: " + path;
    return nullptr;
}

} // namespace office
