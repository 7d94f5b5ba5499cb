#include "tables/VolumeChildren.h"

#include "platform/db/RowReader.h"
#include "store/VolumeRows.h"

#include <algorithm>

namespace tables
{

VolumeChildren::VolumeChildren(db::Connection& conn, const std::string& volumeTable)
{
    const auto id = store::volumeIdentifier(volumeTable);
    if (!id)
        return;
    const std::string members = " from " + *id + " where fbh>0";
    db::RowReader reader;
    if (reader.open(conn, "select count(*)" + members) && reader.next())
        m_rows.reserve(std::size_t(std::max(0LL, reader.integer(0))));
    // Row by row into place: the whole result is never held twice.
    if (!reader.open(conn, "select bh, mz, fbh, sdh, fz, js" + members + " order by fbh, bh"))
        return;
    while (reader.next()) {
        MemberRow& row = m_rows.emplace_back();
        row.bh = int(reader.integer(0));
        row.mz = reader.text(1);
        row.fbh = int(reader.integer(2));
        row.sdh = int(reader.integer(3));
        row.fz = reader.text(4);
        row.js = reader.text(5);
    }
    for (std::size_t first = 0; first < m_rows.size();) {
        std::size_t end = first + 1;
        while (end < m_rows.size() && m_rows[end].fbh == m_rows[first].fbh)
            ++end;
        m_children.emplace(m_rows[first].fbh, std::make_pair(first, end));
        first = end;
    }
}

std::span<const MemberRow> VolumeChildren::byNumber(int parent) const
{
    const auto found = m_children.find(parent);
    if (found == m_children.end())
        return {};
    const auto [first, end] = found->second;
    return std::span<const MemberRow>(m_rows).subspan(first, end - first);
}

std::vector<const MemberRow*> VolumeChildren::byGeneration(int parent) const
{
    std::vector<const MemberRow*> rows;
    for (const MemberRow& row : byNumber(parent))
        rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const MemberRow* a, const MemberRow* b) { return a->sdh < b->sdh; });
    return rows;
}

std::vector<const MemberRow*> VolumeChildren::allByGeneration() const
{
    std::vector<const MemberRow*> rows;
    rows.reserve(m_rows.size());
    for (const MemberRow& row : m_rows)
        rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const MemberRow* a, const MemberRow* b) {
        return a->sdh != b->sdh ? a->sdh < b->sdh : a->bh < b->bh;
    });
    return rows;
}

} // namespace tables
