#include "platform/office/Pagination.h"

#include <algorithm>
#include <cmath>
#include <tuple>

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

QSizeF paperOf(const PageSetup& page)
{
    return page.orientation == Orientation::Landscape ? QSizeF(kA4HeightPoints, kA4WidthPoints)
                                                      : QSizeF(kA4WidthPoints, kA4HeightPoints);
}

QRectF printableOf(const PageSetup& page)
{
    const QSizeF paper = paperOf(page);
    return QRectF(page.leftMargin, page.topMargin,
                  std::max(1.0, paper.width() - page.leftMargin - page.rightMargin),
                  std::max(1.0, paper.height() - page.topMargin - page.bottomMargin));
}

// The last row and column printed: the used range and every picture's far corner.
std::pair<int, int> printedExtent(const Sheet& sheet)
{
    int lastRow = 0;
    int lastColumn = 0;
    if (const auto used = sheet.usedRange()) {
        lastRow = used->lastRow;
        lastColumn = used->lastColumn;
    }
    for (const Picture& p : sheet.pictures()) {
        const double right = sheet.pictureLeft(p) + p.width - kTolerance;
        const double bottom = sheet.pictureTop(p) + p.height - kTolerance;
        lastRow = std::max(lastRow, sheet.rowAt(std::max(0.0, bottom)));
        lastColumn = std::max(lastColumn, sheet.columnAt(std::max(0.0, right)));
    }
    return {lastRow, lastColumn};
}

std::vector<std::pair<int, int>> columnBands(const Sheet& sheet, int lastColumn, double room)
{
    return bands(
        lastColumn, room, [&](int c) { return sheet.columnWidthPoints(c); },
        [](int) { return false; });
}

} // namespace

int printScale(const Sheet& sheet)
{
    const PageSetup& page = sheet.pageSetup();
    if (!page.fitToPageWidth)
        return 100;
    const double room = printableOf(page).width();
    double widest = 0;
    for (const auto& [first, last] : columnBands(sheet, printedExtent(sheet).second, room)) {
        double width = 0;
        for (int c = first; c <= last; ++c)
            width += sheet.columnWidthPoints(c);
        widest = std::max(widest, width);
    }
    if (widest <= 0)
        return 100;
    const int percent = int(std::floor(100 * room / (widest * kWiderColumnsFactor) + kTolerance));
    return std::clamp(percent, 10, 100);
}

Pagination::Pagination(const Sheet& sheet)
{
    const PageSetup& page = sheet.pageSetup();
    m_paper = paperOf(page);
    m_printable = printableOf(page);
    m_scale = printScale(sheet) / 100.0;
    std::tie(m_lastRow, m_lastColumn) = printedExtent(sheet);

    // Down the sheet a scaled page holds more rows; across, the pages keep
    // the columns they have at full size.
    const std::set<int>& breaks = page.rowBreaks;
    m_rowBands = bands(
        m_lastRow, m_printable.height() / m_scale,
        [&](int row) { return sheet.rowLayoutHeight(row); },
        [&](int row) { return breaks.count(row) > 0; });
    m_columnBands = columnBands(sheet, m_lastColumn, m_printable.width());
}

CellRange Pagination::page(int index) const
{
    const auto rows = m_rowBands[std::size_t(index) % m_rowBands.size()];
    const auto columns = m_columnBands[std::size_t(index) / m_rowBands.size()];
    return {rows.first, columns.first, rows.second, columns.second};
}

std::vector<int> Pagination::pageStartRows() const
{
    std::vector<int> starts;
    starts.reserve(m_rowBands.size());
    for (const Band& band : m_rowBands)
        starts.push_back(band.first);
    return starts;
}

std::vector<int> Pagination::pageStartColumns() const
{
    std::vector<int> starts;
    starts.reserve(m_columnBands.size());
    for (const Band& band : m_columnBands)
        starts.push_back(band.first);
    return starts;
}

} // namespace office
