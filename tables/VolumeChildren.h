#pragma once

#include "platform/db/Connection.h"
#include "store/VolumeRows.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tables
{

// The member rows of one volume, read in one statement and grouped by
// parent, so that a walk over thousands of parents does not scan the table
// once for each of them.
class VolumeChildren
{
  public:
    VolumeChildren(db::Connection& conn, const std::string& volumeTable);

    // Children of row `parent` in row-number order (the database's order).
    const std::vector<store::VolumeRow>& byNumber(int parent) const;
    // The same children by generation, then row number.
    std::vector<store::VolumeRow> byGeneration(int parent) const;
    // Every member of the volume by generation, then row number.
    std::vector<store::VolumeRow> allByGeneration() const;

  private:
    std::unordered_map<int, std::vector<store::VolumeRow>> m_children;
    std::vector<store::VolumeRow> m_none;
};

} // namespace tables
