#include "tables/VolumeChildren.h"

#include "platform/db/Recordset.h"

#include <algorithm>

namespace tables
{

VolumeChildren::VolumeChildren(db::Connection& conn, const std::string& volumeTable)
{
    const auto id = store::volumeIdentifier(volumeTable);
    db::Recordset rs;
    rs.bind(conn);
    if (!id ||
        !rs.open("select bh, mz, fbh, sdh, fz, js from " + *id + " where fbh>0 order by fbh, bh"))
        return;
    m_rows.reserve(std::size_t(rs.recordCount()));
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext()) {
        store::VolumeRow& row = m_rows.emplace_back();
        row.bh = int(rs.integer(0));
        row.mz = rs.text(1);
        row.fbh = int(rs.integer(2));
        row.sdh = int(rs.integer(3));
        row.fz = rs.text(4);
        row.js = rs.text(5);
    }
    for (std::size_t first = 0; first < m_rows.size();) {
        std::size_t end = first + 1;
        while (end < m_rows.size() && m_rows[end].fbh == m_rows[first].fbh)
            ++end;
        m_children.emplace(m_rows[first].fbh, std::make_pair(first, end));
        first = end;
    }
}

std::span<const store::VolumeRow> VolumeChildren::byNumber(int parent) const
{
    const auto found = m_children.find(parent);
    if (found == m_children.end())
        return {};
    const auto [first, end] = found->second;
    return std::span<const store::VolumeRow>(m_rows).subspan(first, end - first);
}

std::vector<const store::VolumeRow*> VolumeChildren::byGeneration(int parent) const
{
    std::vector<const store::VolumeRow*> rows;
    for (const store::VolumeRow& row : byNumber(parent))
        rows.push_back(&row);
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const store::VolumeRow* a, const store::VolumeRow* b) { return a->sdh < b->sdh; });
    return rows;
}

std::vector<const store::VolumeRow*> VolumeChildren::allByGeneration() const
{
    std::vector<const store::VolumeRow*> rows;
    rows.reserve(m_rows.size());
    for (const store::VolumeRow& row : m_rows)
        rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const store::VolumeRow* a, const store::VolumeRow* b) {
        return a->sdh != b->sdh ? a->sdh < b->sdh : a->bh < b->bh;
    });
    return rows;
}

} // namespace tables
