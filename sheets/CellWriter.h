#pragma once

#include "platform/office/CellFormat.h"
#include "sheets/RangeFormat.h"

#include <optional>
#include <string_view>

namespace office
{
class Sheet;
}

namespace sheets
{

// writeRange (SheetHelpers.h) on single cells of sheet 1 that share one
// format: everything of `format` but its range, merge and value, worked out
// once. Made while the workbook is open; writes nothing when none is.
class CellWriter
{
  public:
    explicit CellWriter(const RangeFormat& format);
    void write(int row, int column, std::string_view value) const;

  private:
    office::Sheet* m_sheet = nullptr;
    office::FormatPatch m_patch;
    std::optional<office::LineStyle> m_lines;
};

} // namespace sheets
