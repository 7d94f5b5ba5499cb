#pragma once

#include "platform/office/Sheet.h"

#include <QRectF>
#include <QSizeF>
#include <vector>

namespace office
{

// Pages of a sheet as Excel breaks them at 100 % without header or footer:
// whole rows down the page, then whole columns across, manual row breaks
// honoured; pages are numbered down first, then across. The printed area
// runs from A1 to the last used cell or picture.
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

  private:
    using Band = std::pair<int, int>;

    QSizeF m_paper;
    QRectF m_printable;
    std::vector<Band> m_rowBands;
    std::vector<Band> m_columnBands;
};

} // namespace office
