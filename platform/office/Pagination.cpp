#include "platform/office/Pagination.h"

#include <algorithm>
#include <cmath>

namespace office
{

namespace
{

constexpr double kTolerance = 1e-6;

// Splits 1..last into bands that each fit `room`; a band always holds at
// least one item; `breakBefore` forces a new band.
template <typename Size, typename Break>
std::vector<std::pair<int, int>> bands(int last, double room, Size&& size, Break&& breakBefore)
{
    std::vector<std::pair<int, int>> result;
    int start = 1;
    double used = 0;
    for (int i = 1; i <= last; ++i) {
        const double s = size(i);
        if (i > start && (breakBefore(i) || used + s > room + kTolerance)) {
            result.emplace_back(start, i - 1);
            start = i;
            used = 0;
        }
        used += s;
    }
    if (last >= 1)
        result.emplace_back(start, last);
    return result;
}

} // namespace

Pagination::Pagination(const Sheet& sheet)
{
    const PageSetup& page = sheet.pageSetup();
    m_paper = page.orientation == Orientation::Landscape ? QSizeF(kA4HeightPoints, kA4WidthPoints)
                                                         : QSizeF(kA4WidthPoints, kA4HeightPoints);
    m_printable = QRectF(page.leftMargin, page.topMargin,
                         std::max(1.0, m_paper.width() - page.leftMargin - page.rightMargin),
                         std::max(1.0, m_paper.height() - page.topMargin - page.bottomMargin));

    int lastRow = 0;
    int lastColumn = 0;
    if (const auto used = sheet.usedRange()) {
        lastRow = used->lastRow;
        lastColumn = used->lastColumn;
    }
    for (const Picture& p : sheet.pictures()) {
        // The picture's far corner decides the last row and column it reaches.
        const double right = sheet.pictureLeft(p) + p.width - kTolerance;
        const double bottom = sheet.pictureTop(p) + p.height - kTolerance;
        lastRow = std::max(lastRow, sheet.rowAt(std::max(0.0, bottom)));
        lastColumn = std::max(lastColumn, sheet.columnAt(std::max(0.0, right)));
    }

    const std::set<int>& breaks = page.rowBreaks;
    m_rowBands = bands(
        lastRow, m_printable.height(), [&](int row) { return sheet.rowLayoutHeight(row); },
        [&](int row) { return breaks.count(row) > 0; });
    m_columnBands = bands(
        lastColumn, m_printable.width(), [&](int c) { return sheet.columnWidthPoints(c); },
        [](int) { return false; });
}

CellRange Pagination::page(int index) const
{
    const auto rows = m_rowBands[std::size_t(index) % m_rowBands.size()];
    const auto columns = m_columnBands[std::size_t(index) / m_rowBands.size()];
    return {rows.first, columns.first, rows.second, columns.second};
}

} // namespace office
