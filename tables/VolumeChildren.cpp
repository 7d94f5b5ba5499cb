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
    if (!id || !rs.open("select * from " + *id + " where fbh>0 order by fbh, bh"))
        return;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext()) {
        store::VolumeRow row = store::rowFromRecordset(rs);
        m_children[row.fbh].push_back(std::move(row));
    }
}

const std::vector<store::VolumeRow>& VolumeChildren::byNumber(int parent) const
{
    const auto found = m_children.find(parent);
    return found == m_children.end() ? m_none : found->second;
}

std::vector<store::VolumeRow> VolumeChildren::byGeneration(int parent) const
{
    std::vector<store::VolumeRow> rows = byNumber(parent);
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const store::VolumeRow& a, const store::VolumeRow& b) { return a.sdh < b.sdh; });
    return rows;
}

std::vector<store::VolumeRow> VolumeChildren::allByGeneration() const
{
    std::vector<store::VolumeRow> rows;
    for (const auto& [parent, children] : m_children)
        rows.insert(rows.end(), children.begin(), children.end());
    std::sort(rows.begin(), rows.end(), [](const store::VolumeRow& a, const store::VolumeRow& b) {
        return a.sdh != b.sdh ? a.sdh < b.sdh : a.bh < b.bh;
    });
    return rows;
}

} // namespace tables
