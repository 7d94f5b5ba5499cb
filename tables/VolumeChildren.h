#pragma once

#include "platform/db/Connection.h"

#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tables
{

// What the tables print of a member row.
struct MemberRow {
    int bh = 0;
    int fbh = 0;
    int sdh = 0;
    std::string mz;
    std::string fz;
    std::string js;
};

// The member rows of one volume, read in one statement and grouped by
// parent, so that a walk over thousands of parents does not scan the table
// once for each of them.
class VolumeChildren
{
  public:
    VolumeChildren(db::Connection& conn, const std::string& volumeTable);

    // Children of row `parent` in row-number order (the database's order).
    std::span<const MemberRow> byNumber(int parent) const;
    // The same children by generation, then row number.
    std::vector<const MemberRow*> byGeneration(int parent) const;
    // Every member of the volume by generation, then row number.
    std::vector<const MemberRow*> allByGeneration() const;

  private:
    std::vector<MemberRow> m_rows; // by parent, then row number
    std::unordered_map<int, std::pair<std::size_t, std::size_t>> m_children; // first, end
};

} // namespace tables
