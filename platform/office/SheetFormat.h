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
SheetFormat detectSheetFormat(const std::string& path, std::string* error = nullptr);

// Limits of what a reader builds from one file, whatever the file claims.
inline constexpr long long kMaxReadCells = 2'000'000; // non-empty cells, all sheets
inline constexpr std::size_t kMaxCellText = 32767;    // characters of one cell (Excel's)
inline constexpr unsigned long long kMaxZipEntryBytes = 64ULL << 20; // one inflated entry
inline constexpr unsigned long long kMaxZipBytes = 256ULL << 20;     // all entries together

// Counts what a reader stores against those limits. The first limit passed
// is kept in `problem`; the reader then stores nothing more and fails.
struct ReadBudget {
    long long cells = 0;
    std::string problem;

    // True when a cell with this text may be stored.
    bool take(std::string_view text)
    {
        if (!problem.empty())
            return false;
        std::size_t characters = 0;
        for (const char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        if (characters > kMaxCellText)
            problem = "a cell holds more than 32767 characters";
        else if (++cells > kMaxReadCells)
            problem = "more than " + std::to_string(kMaxReadCells) + " cells";
        return problem.empty();
    }
    bool exhausted() const { return !problem.empty(); }
};

} // namespace office
