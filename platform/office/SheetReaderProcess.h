#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>

namespace office
{

// Name of the reader program in the program folder.
inline constexpr const char* kSheetReaderName = "zongpu-sheet-reader";

// Columns the import takes (A .. M).
inline constexpr int kImportColumns = 13;

// Reads a spreadsheet file in the separate reader program `reader`, which
// runs with memory and CPU limits, so that a fault of a reader library
// (an abort, a crash, runaway memory) ends only that process. Returns
// columns A .. M of every sheet's cells; nullptr with *error set when the
// file cannot be read, the reader dies or takes longer than `timeoutMs`.
std::unique_ptr<Workbook> readWorkbookInReader(const std::string& reader, const std::string& path,
                                               std::string* error, int timeoutMs = 120000);

// The reader program's work: reads `path` and writes the frames to fd 1.
// Returns the process's exit code.
int runSheetReader(const std::string& path);

} // namespace office
