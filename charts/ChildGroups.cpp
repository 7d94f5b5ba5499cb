#include "charts/ChildGroups.h"

#include <algorithm>
#include <numeric>

namespace charts
{

ChildGroups::ChildGroups(const std::vector<int>& parents)
{
    m_rows.resize(parents.size());
    std::iota(m_rows.begin(), m_rows.end(), 0);
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](int a, int b) {
        return parents[std::size_t(a)] < parents[std::size_t(b)];
    });
    m_parents.reserve(parents.size());
    for (const int row : m_rows)
        m_parents.push_back(parents[std::size_t(row)]);
    m_takenIn.assign(parents.size(), 0);
}

std::span<const int> ChildGroups::take(int parent)
{
    const auto [first, last] = std::equal_range(m_parents.begin(), m_parents.end(), parent);
    if (first == last)
        return {};
    const auto at = std::size_t(first - m_parents.begin());
    if (m_takenIn[at] == m_walk)
        return {};
    m_takenIn[at] = m_walk;
    return std::span<const int>(m_rows).subspan(at, std::size_t(last - first));
}

} // namespace charts
