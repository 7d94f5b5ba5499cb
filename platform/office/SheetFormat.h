#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace office
{

enum class SheetFormat { Unknown, Xlsx, Ods, Xls };

// The format of a spreadsheet file from its own bytes: the OLE compound
// file signature for .xls (BIFF); for a zip file, the entries that make
// an .ods (mimetype) or an .xlsx (xl/workbook.xml). Reads only the file's
// head and zip directory.
// Anything but a regular file (a folder, a FIFO, a device) is refused at
// once, without opening it.
SheetFormat detectSheetFormat(const std::string& path, std::string* error = nullptr);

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
// more and fails.
struct ReadBudget {
    long long cells = 0;
    int sheets = 0;
    std::string problem;

    // True when a cell with this text may be stored; `cell()` names it in
    // the reason ("工作表“名单”的单元格I3"), and is called only then.
    template <typename Cell> bool take(std::string_view text, Cell&& cell)
    {
        if (!problem.empty())
            return false;
        std::size_t characters = 0;
        for (const char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        if (characters > kMaxCellText)
            problem = cell() + "超过32767个字";
        else
            takeCells(1);
        return problem.empty();
    }
    bool take(std::string_view text)
    {
        return take(text, [] { return std::string("有单元格"); });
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
