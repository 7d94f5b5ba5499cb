#pragma once

#include <QSize>
#include <QSizeF>
#include <vector>

namespace ui {

// Size of the print preview window on a screen whose free area is
// `available` (without task bars): as large as a page needs, never larger
// than the screen leaves room for, title bar and frame included.
QSize previewWindowSize(const QSize& available);

// Pages of a preview one under the other, centred, `gap` pixels apart and
// around; `scale` is pixels per point.
class PageStrip
{
public:
    static constexpr int kGap = 12;

    PageStrip() = default;
    PageStrip(const std::vector<QSizeF>& papers, double scale);

    int pageCount() const { return int(m_tops.size()); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Top of page index and its size on the screen, in pixels.
    int top(int index) const { return m_tops[std::size_t(index)]; }
    QSize pageSize(int index) const { return m_sizes[std::size_t(index)]; }
    // The first page whose bottom lies below y (the last page past the end).
    int pageAt(int y) const;

private:
    std::vector<int> m_tops;
    std::vector<QSize> m_sizes;
    int m_width = 0;
    int m_height = 0;
};

// Pixels per point that show the widest page across `viewport`, or the
// largest page whole in it.
double fitWidthScale(const std::vector<QSizeF>& papers, const QSize& viewport);
double fitPageScale(const std::vector<QSizeF>& papers, const QSize& viewport);

} // namespace ui
