#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>
#include <string_view>

namespace office
{

// The frames the sheet reader process sends back: "ZSR1", then per sheet
// 'S' + length + name, 'P' + length + reason for a sheet that cannot be
// read (Workbook::sheetProblem), per cell 'C' + row + column + length +
// text, and 'E' at the end; or 'X' + length + reason when the file cannot
// be read.
// Numbers are 32-bit little-endian. Only columns 1 .. maxColumn are sent.
std::string encodeSheetFrames(const Workbook& book, int maxColumn);
std::string encodeReadFailure(const std::string& reason);

// What the program takes from the reader, whatever the reader's own limits.
// Row numbers (bh) are smallints, so no volume holds more than 32767 rows:
// 40000 rows of columns A .. M hold any sheet the import can take.
inline constexpr int kMaxTransferSheets = 256;
inline constexpr long long kMaxTransferCells = 13LL * 40000;

// Builds a workbook from the frames; nullptr with *error (in Chinese) when
// they are malformed, incomplete, name a cell outside columns 1 .. maxColumn
// or hold more sheets or cells than the limits above.
std::unique_ptr<Workbook> decodeSheetFrames(std::string_view frames, int maxColumn,
                                            std::string* error);

} // namespace office
