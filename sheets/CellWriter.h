#pragma once

#include "platform/office/CellFormat.h"
#include "platform/office/CellRange.h"
#include "sheets/RangeFormat.h"

#include <optional>
#include <string_view>

namespace office
{
class Sheet;
}

namespace sheets
{

// writeRange (SheetHelpers.h) on cells or ranges of sheet 1 that share one
// format: everything of `format` but its range and value, worked out once.
// Made while the workbook is open; writes nothing when none is.
class CellWriter
{
  public:
    explicit CellWriter(const RangeFormat& format);
    void write(int row, int column, std::string_view value) const;
    // A range given by its corners (in either order), merged first when the
    // format merges, as writeRange(range, format) with this value.
    void write(const office::CellRange& range, std::string_view value) const;

  private:
    office::Sheet* m_sheet = nullptr;
    office::FormatPatch m_patch;
    std::optional<office::LineStyle> m_lines;
    bool m_merge = false;
};

} // namespace sheets
