#include "charts/ChartTree.h"

#include "platform/db/RowReader.h"

#include <memory>
#include <unordered_map>

namespace charts
{

void ChartTreeBuilder::visit(const sheets::MemberVisit& visit)
{
    if (visit.moment == sheets::MemberVisit::Arriving) {
        const int index = int(m_tree.nodes.size());
        m_tree.nodes.push_back({*visit.row, visit.level, {}, 0, 0});
        if (m_stack.empty())
            m_tree.roots.push_back(index);
        else
            m_tree.nodes[m_stack.back()].children.push_back(index);
        m_stack.push_back(index);
        return;
    }
    ChartNode& node = m_tree.nodes[m_stack.back()];
    m_stack.pop_back();
    if (node.children.empty()) {
        node.firstLeaf = node.lastLeaf = m_tree.leafCount++;
    } else {
        node.firstLeaf = m_tree.nodes[node.children.front()].firstLeaf;
        node.lastLeaf = m_tree.nodes[node.children.back()].lastLeaf;
    }
}

ChartTree ChartTreeBuilder::take()
{
    if (!m_tree.roots.empty())
        m_tree.firstGeneration = m_tree.nodes[m_tree.roots.front()].row.sdh;
    m_stack.clear();
    return std::move(m_tree);
}

sheets::ChildrenFunction readDirectoryChildren(db::Connection& conn, const std::string& table,
                                               int directoryBh, std::size_t* rowsRead)
{
    std::size_t count = 0;
    auto byParent = std::make_shared<std::unordered_map<int, std::vector<store::VolumeRow>>>();
    const auto id = store::volumeIdentifier(table);
    db::RowReader reader;
    if (id &&
        reader.open(conn,
                    "with recursive sub(bh, depth) as ("
                    "select bh, 1 from " +
                        *id +
                        " where fbh=? and fbh<>0"
                        " union all select t.bh, sub.depth + 1 from " +
                        *id +
                        " t join sub on t.fbh = sub.bh where sub.depth < 5)"
                        " select bh, mz, fbh, zfbh, sdh, zhn, ph, fz from " +
                        *id + " where bh in (select bh from sub) order by bh",
                    {db::Value(static_cast<long long>(directoryBh))}))
        while (reader.next()) {
            store::VolumeRow row;
            row.bh = int(reader.integer(0));
            row.mz = reader.text(1);
            row.fbh = int(reader.integer(2));
            row.zfbh = int(reader.integer(3));
            row.sdh = int(reader.integer(4));
            row.zhn = reader.text(5);
            row.ph = reader.text(6);
            row.fz = reader.text(7);
            (*byParent)[row.fbh].push_back(std::move(row));
            ++count;
        }
    if (!reader.lastError().empty()) {
        byParent->clear();
        count = 0;
    }
    if (rowsRead)
        *rowsRead = count;
    // Rows hang under one parent each, so each list is asked for once.
    return [byParent](int parentBh) {
        const auto it = byParent->find(parentBh);
        return it == byParent->end() ? std::vector<store::VolumeRow>{} : std::move(it->second);
    };
}

ChartTree readChartTree(db::Connection& conn, const std::string& table, int directoryBh)
{
    ChartTreeBuilder builder;
    sheets::walkGenerations(
        sheets::firstLevelRows(conn, table, directoryBh),
        readDirectoryChildren(conn, table, directoryBh),
        [&builder](const sheets::MemberVisit& v) { builder.visit(v); });
    return builder.take();
}

} // namespace charts
