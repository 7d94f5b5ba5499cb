#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <string>
#include <string_view>

namespace office
{

// The frames the sheet reader process sends back: "ZSR1", then per sheet
// 'S' + length + name, per cell 'C' + row + column + length + text, and
// 'E' at the end; or 'X' + length + reason when the file cannot be read.
// Numbers are 32-bit little-endian. Only columns 1 .. maxColumn are sent.
std::string encodeSheetFrames(const Workbook& book, int maxColumn);
std::string encodeReadFailure(const std::string& reason);

// Builds a workbook from the frames; nullptr with *error when they are
// malformed, incomplete or name a cell outside columns 1 .. maxColumn.
std::unique_ptr<Workbook> decodeSheetFrames(std::string_view frames, int maxColumn,
                                            std::string* error);

} // namespace office
