#pragma once

#include "sheets/DirectoryWalk.h"
#include "store/VolumeRows.h"

#include <optional>
#include <string>
#include <vector>

namespace db
{
class Connection;
}

namespace charts
{

// One member of a directory's five generations, with its children in walk order.
struct ChartNode {
    store::VolumeRow row;
    int level = 1;
    std::vector<int> children; // indexes into ChartTree::nodes
    int firstLeaf = 0;         // leaves under it (itself when it has no children), in walk order
    int lastLeaf = 0;
};

// The five generations below one directory row, as the directory walk yields them.
struct ChartTree {
    std::vector<ChartNode> nodes;
    std::vector<int> roots; // level-1 members
    std::optional<int> firstGeneration;
    int leafCount = 0;
};

// The children of every member of directory row `directoryBh`'s five
// generations, read in one query (bh, mz, fbh, zfbh, sdh, zhn, ph and fz;
// no biography): each parent's rows by bh, as a query per parent gives them.
// A walk from the directory asks for each parent once; the rows are handed
// over then. `rowsRead`, when given, is set to the number of rows read.
sheets::ChildrenFunction readDirectoryChildren(db::Connection& conn, const std::string& table,
                                               int directoryBh, std::size_t* rowsRead = nullptr);

// Reads the tree of directory row `directoryBh` of volume table `table`;
// below the first level the rows carry no biography (js, li, zz, xc, zf).
ChartTree readChartTree(db::Connection& conn, const std::string& table, int directoryBh);

// Builds a tree from a walk's visits (tests and other sources).
class ChartTreeBuilder
{
  public:
    void visit(const sheets::MemberVisit& visit);
    ChartTree take();

  private:
    ChartTree m_tree;
    std::vector<int> m_stack;
};

} // namespace charts
