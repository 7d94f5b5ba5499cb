#include "platform/ui/PreviewLayout.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr int kFrameWidth = 16;   // window frame, left and right together
constexpr int kFrameHeight = 40;  // title bar and frame
constexpr QSize kPreferred(1000, 860);
constexpr double kMinScale = 0.05;

QSizeF largest(const std::vector<QSizeF>& papers)
{
    QSizeF size(1, 1);
    for (const QSizeF& p : papers)
        size = size.expandedTo(p);
    return size;
}

} // namespace

QSize previewWindowSize(const QSize& available)
{
    return QSize(std::max(320, std::min(kPreferred.width(), available.width() - kFrameWidth)),
                 std::max(240, std::min(kPreferred.height(), available.height() - kFrameHeight)));
}

PageStrip::PageStrip(const std::vector<QSizeF>& papers, double scale)
{
    m_tops.reserve(papers.size());
    m_sizes.reserve(papers.size());
    int y = kGap;
    int widest = 0;
    for (const QSizeF& paper : papers) {
        const QSize size(std::max(1, int(std::lround(paper.width() * scale))),
                         std::max(1, int(std::lround(paper.height() * scale))));
        m_tops.push_back(y);
        m_sizes.push_back(size);
        widest = std::max(widest, size.width());
        y += size.height() + kGap;
    }
    m_width = widest + 2 * kGap;
    m_height = y;
}

int PageStrip::pageAt(int y) const
{
    if (m_tops.empty())
        return 0;
    // The first page whose top lies below y, then one back if y is on the one before.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    const int next = int(it - m_tops.begin());
    if (next == 0)
        return 0;
    const int k = next - 1;
    if (y < m_tops[std::size_t(k)] + m_sizes[std::size_t(k)].height() || next == pageCount())
        return k;
    return next;
}

double fitWidthScale(const std::vector<QSizeF>& papers, const QSize& viewport)
{
    const QSizeF paper = largest(papers);
    return std::max(kMinScale, (viewport.width() - 2.0 * PageStrip::kGap) / paper.width());
}

double fitPageScale(const std::vector<QSizeF>& papers, const QSize& viewport)
{
    const QSizeF paper = largest(papers);
    return std::max(kMinScale, std::min((viewport.width() - 2.0 * PageStrip::kGap) / paper.width(),
                                        (viewport.height() - 2.0 * PageStrip::kGap) / paper.height()));
}

} // namespace ui
