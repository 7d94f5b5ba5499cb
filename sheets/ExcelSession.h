#pragma once

#include "platform/office/PageSetup.h"
#include "platform/office/Workbook.h"

#include <memory>
#include <optional>
#include <string>

namespace sheets
{

// The program-wide state of the workbook being written or read.
struct ExcelSession {
    // The active workbook: the model an output builds, or a file opened for
    // import. Empty when none is open.
    std::unique_ptr<office::Workbook> excelApp;
    // Sheet 1's page set-up as the last setPageMargins left it.
    std::optional<office::PageSetup> pageSetup;
};

// The one session of the program.
ExcelSession& excelSession();

// Empties the session (the program's exit routine; tests between cases).
void releaseExcelSession();

// Opens a spreadsheet file (.xlsx, .ods, .xls) as the active workbook, in
// place of the one held before. On failure returns false with *error set and
// leaves the session as it was.
bool openWorkbookFile(const std::string& path, std::string* error = nullptr);

// Sheet 1 of the active workbook, or nullptr when none is open.
office::Sheet* activeSheet();

} // namespace sheets
