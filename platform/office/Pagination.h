#pragma once

#include "platform/office/Sheet.h"

#include <QRectF>
#include <QSizeF>
#include <vector>

namespace office
{

// Other viewers draw columns up to this much wider than Excel does (with a
// metric-compatible face for the default font); a sheet printed to the
// paper's width is scaled down so that its columns fit there too.
inline constexpr double kWiderColumnsFactor = 1.07;

// Print scale of a sheet in percent (10 .. 100): 100 unless the sheet is
// printed to the paper's width, else the largest whole percentage at which
// every page's columns, kWiderColumnsFactor wider, fit between the margins.
int printScale(const Sheet& sheet);

// Pages of a sheet as Excel breaks them at the sheet's print scale without
// header or footer: whole rows down the page, then whole columns across,
// manual row breaks honoured; pages are numbered down first, then across.
// The printed area runs from A1 to the last used cell or picture.
class Pagination
{
  public:
    explicit Pagination(const Sheet& sheet);

    int pageCount() const { return int(m_rowBands.size() * m_columnBands.size()); }
    // Cells of page index (0-based); valid for 0 <= index < pageCount().
    CellRange page(int index) const;
    // Paper in points, oriented.
    QSizeF paperSize() const { return m_paper; }
    // The area inside the margins, in points from the paper's top-left.
    QRectF printableArea() const { return m_printable; }
    // Sheet points to paper points (printScale / 100).
    double scale() const { return m_scale; }
    // The printed area: A1 to this row and column.
    int lastRow() const { return m_lastRow; }
    int lastColumn() const { return m_lastColumn; }
    // First row of every page down the sheet, in order.
    std::vector<int> pageStartRows() const;
    // First column of every page across the sheet, in order.
    std::vector<int> pageStartColumns() const;

  private:
    using Band = std::pair<int, int>;

    QSizeF m_paper;
    QRectF m_printable;
    double m_scale = 1;
    int m_lastRow = 0;
    int m_lastColumn = 0;
    std::vector<Band> m_rowBands;
    std::vector<Band> m_columnBands;
};

} // namespace office
