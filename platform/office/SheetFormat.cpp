#include "platform/office/SheetFormat.h"

#include "platform/office/ZipArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace office
{

namespace
{

constexpr unsigned char kOleSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr unsigned char kZipSignature[] = {'P', 'K', 3, 4};
constexpr unsigned char kEmptyZipSignature[] = {'P', 'K', 5, 6};

} // namespace

std::string regularFileProblem(const std::string& path)
{
    struct stat status {
    };
    if (::stat(path.c_str(), &status) != 0)
        return "文件不存在或无法访问";
    if (S_ISDIR(status.st_mode))
        return "这是文件夹，不是文件";
    if (!S_ISREG(status.st_mode))
        return "这不是普通文件（可能是管道或设备）";
    return {};
}

SheetFormat detectSheetFormat(const std::string& path, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return SheetFormat::Unknown;
    };
    if (const std::string problem = regularFileProblem(path); !problem.empty())
        return fail(problem);
    unsigned char head[8] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return fail("无法打开文件");
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got == sizeof head && std::memcmp(head, kOleSignature, sizeof head) == 0)
        return SheetFormat::Xls;
    // Excel 2.x, 3.x and 4.x: a BIFF stream of their own, without the compound
    // file, that starts with its BOF record (0x0009, 0x0209 or 0x0409).
    if (got == sizeof head && head[0] == 0x09 &&
        (head[1] == 0x00 || head[1] == 0x02 || head[1] == 0x04)) {
        const unsigned length = head[2] | (head[3] << 8);
        const unsigned type = head[6] | (head[7] << 8);
        if (length >= 4 && length <= 16 &&
            (type == 0x0010 || type == 0x0020 || type == 0x0040 || type == 0x0100))
            return fail(kOldXlsFormat);
    }
    if (got < 4 ||
        (std::memcmp(head, kZipSignature, 4) != 0 && std::memcmp(head, kEmptyZipSignature, 4) != 0))
        return fail("不是电子表格文件（.xlsx、.ods或.xls）");
    ZipArchive zip;
    if (!zip.open(path))
        return fail(zip.error());
    if (const ZipArchive::Entry* mimetype = zip.find("mimetype")) {
        std::string type;
        if (zip.read(*mimetype, 200, &type) &&
            type == "application/vnd.oasis.opendocument.spreadsheet")
            return SheetFormat::Ods;
    }
    if (zip.find("xl/workbook.xml"))
        return SheetFormat::Xlsx;
    return fail("是zip压缩文件，但不是.xlsx或.ods电子表格");
}

} // namespace office
