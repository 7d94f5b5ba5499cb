#pragma once

#include "platform/office/ReadRefusal.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace office
{

enum class SheetFormat { Unknown, Xlsx, Ods, Xls };

// The format of a spreadsheet file from its own bytes: the OLE compound
// file signature for .xls (BIFF); for a zip file, the entries that make
// an .ods (mimetype) or an .xlsx (xl/workbook.xml). An Excel 2.x to 4.x
// file (a bare BIFF2-4 stream) is refused as an old .xls. Reads only the
// file's head and zip directory.
// Anything but a regular file (a folder, a FIFO, a device) is refused at
// once, without opening it.
SheetFormat detectSheetFormat(const std::string& path, std::string* error = nullptr);

// The reason given for an .xls file of Excel 95 or older (BIFF2 to BIFF5).
inline constexpr const char* kOldXlsFormat =
    "只能读取Excel 97及以后格式的.xls文件，请先在电子表格程序中另存为.xlsx";

// Empty when `path` names a regular file; else the reason (in Chinese).
std::string regularFileProblem(const std::string& path);

// Limits of what a reader builds from one file, whatever the file claims.
inline constexpr long long kMaxReadCells = 2'000'000; // non-empty and merged cells, all sheets
inline constexpr int kMaxSheets = 256;
inline constexpr std::size_t kMaxCellText = 32767;    // characters of one cell (Excel's)
// The XML around the cells: a volume of 32767 rows with long biographies
// needs some hundreds of MB of it (inline strings); what is taken from it
// is bounded by the limits above and by the transfer's.
inline constexpr unsigned long long kMaxZipEntryBytes = 1ULL << 30; // one inflated entry
inline constexpr unsigned long long kMaxZipBytes = 2ULL << 30;      // all entries together

// Counts what a reader stores against those limits: cells, the cells of
// merged areas, sheets. The first limit passed is kept in `problem` (in
// Chinese, as the import window shows it); the reader then stores nothing
// more and fails. A text over the cell limit refuses only its sheet.
struct ReadBudget {
    long long cells = 0;
    int sheets = 0;
    std::string problem;

    // True when a cell with this text may be stored; a text over the cell
    // limit refuses the sheet (refuseSheet), `cell()` naming the cell in the
    // reason ("工作表“名单”的单元格I3").
    template <typename Cell> bool take(std::string_view text, Cell&& cell)
    {
        if (!problem.empty())
            return false;
        std::size_t characters = 0;
        for (const char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        if (characters > kMaxCellText)
            refuseSheet(cell() + "超过32767个字");
        return takeCells(1);
    }
    // True when `count` more cells (of a merged area) may be stored.
    bool takeCells(long long count)
    {
        if (problem.empty() && (count > kMaxReadCells || (cells += count) > kMaxReadCells))
            problem = "单元格超过" + std::to_string(kMaxReadCells) + "个（含合并的单元格）";
        return problem.empty();
    }
    bool exhausted() const { return !problem.empty(); }
    // True when one more sheet may be stored.
    bool takeSheet()
    {
        if (problem.empty() && ++sheets > kMaxSheets)
            problem = "工作表超过" + std::to_string(kMaxSheets) + "个";
        return problem.empty();
    }
};

} // namespace office
