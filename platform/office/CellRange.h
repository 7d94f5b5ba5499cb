#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace office
{

// Largest row and column numbers of a worksheet (1-based), as in Excel.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
// Largest row number of a sheet held in memory: a long output runs on past
// kMaxRows, and the writer spreads it over several worksheets.
inline constexpr int kMaxModelRows = 1 << 24;

// A rectangle of cells, 1-based and inclusive.
struct CellRange {
    int firstRow = 1;
    int firstColumn = 1;
    int lastRow = 1;
    int lastColumn = 1;

    int rowCount() const { return lastRow - firstRow + 1; }
    int columnCount() const { return lastColumn - firstColumn + 1; }
    std::int64_t cellCount() const { return std::int64_t(rowCount()) * columnCount(); }
    // Inside the sheet's grid (rows up to kMaxModelRows) and not inverted.
    bool isInGrid() const
    {
        return firstRow >= 1 && firstColumn >= 1 && lastRow <= kMaxModelRows &&
               lastColumn <= kMaxColumns && firstRow <= lastRow && firstColumn <= lastColumn;
    }
    bool isSingleCell() const { return firstRow == lastRow && firstColumn == lastColumn; }
    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool intersects(const CellRange& o) const
    {
        return firstRow <= o.lastRow && o.firstRow <= lastRow && firstColumn <= o.lastColumn &&
               o.firstColumn <= lastColumn;
    }
    bool operator==(const CellRange&) const = default;
};

// Parses a reference as Excel writes it, in either case: "A1", "C1:EH1",
// "B:S" (whole columns, rows 1 .. kMaxRows), "3:5" (whole rows), with row
// numbers up to lastRow. A two-corner reference is normalised so that
// first <= last. Returns nothing for anything else.
std::optional<CellRange> parseRange(std::string_view text, int lastRow = kMaxModelRows);

// Excel column letters of a column number from 1 ("A", "Z", "AA", "XFD").
std::string columnName(int column);

// "A1" or "A1:B2" for a range.
std::string rangeName(const CellRange& range);

} // namespace office
