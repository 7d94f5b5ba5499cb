#pragma once

#include "platform/office/Workbook.h"

#include <functional>
#include <memory>
#include <string>

namespace office
{

// Name of the reader program in the program folder.
inline constexpr const char* kSheetReaderName = "zongpu-sheet-reader";

// Columns the import takes (A .. M).
inline constexpr int kImportColumns = 13;

// The reason given when `keepWaiting` stops the reader.
inline constexpr const char* kReadingCancelled = "已取消读取";

// Reads a spreadsheet file in the separate reader program `reader`, which
// runs with memory and CPU limits, so that a fault of a reader library
// (an abort, a crash, runaway memory) ends only that process. Returns
// columns A .. M of every sheet's cells; nullptr with *error set (in
// Chinese, without the path) when the file is not a regular file or cannot
// be read, the reader dies, takes longer than `timeoutMs`, or answers more
// than this program takes. While the reader runs, `keepWaiting` (when
// given) is called every few hundredths of a second, so that a window can
// handle its events; when it returns false the reader is stopped and the
// reason is kReadingCancelled.
std::unique_ptr<Workbook> readWorkbookInReader(const std::string& reader, const std::string& path,
                                               std::string* error, int timeoutMs = 120000,
                                               const std::function<bool()>& keepWaiting = {});

// The reader program's work: reads `path` and writes the frames to fd 1.
// Returns the process's exit code.
int runSheetReader(const std::string& path);

} // namespace office
