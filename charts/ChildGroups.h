#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace charts
{

// A volume's rows grouped by parent number for the directory walks of the
// charts. Each group keeps its rows in the order given; within one walk a
// group is handed out once, as a query per parent would hand it out, so a
// loop of parent numbers ends where it comes back.
class ChildGroups
{
  public:
    ChildGroups() = default;
    // parents[i]: the parent number of row i.
    explicit ChildGroups(const std::vector<int>& parents);

    // Starts the walk of another directory: every group can be had again.
    void startWalk() { ++m_walk; }
    // The rows (indexes into `parents`) whose parent is `parent`, unless this
    // walk has had them already.
    std::span<const int> take(int parent);

  private:
    std::vector<int> m_parents; // sorted
    std::vector<int> m_rows;    // parallel to m_parents
    std::vector<int> m_takenIn; // at a group's first entry: the walk that took it
    int m_walk = 1;
};

} // namespace charts
