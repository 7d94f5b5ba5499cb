#include "charts/ChartTree.h"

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

ChartTree readChartTree(db::Connection& conn, const std::string& table, int directoryBh)
{
    ChartTreeBuilder builder;
    sheets::walkDirectoryGenerations(
        conn, table, directoryBh, [&builder](const sheets::MemberVisit& v) { builder.visit(v); });
    return builder.take();
}

} // namespace charts
