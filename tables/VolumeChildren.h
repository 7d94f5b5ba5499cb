#pragma once

#include "platform/db/Connection.h"
#include "store/VolumeRows.h"

#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tables
{

// The member rows of one volume, read in one statement and grouped by
// parent, so that a walk over thousands of parents does not scan the table
// once for each of them. Rows carry what the tables print: bh, mz, fbh, sdh,
// fz and js.
class VolumeChildren
{
  public:
    VolumeChildren(db::Connection& conn, const std::string& volumeTable);

    // Children of row `parent` in row-number order (the database's order).
    std::span<const store::VolumeRow> byNumber(int parent) const;
    // The same children by generation, then row number.
    std::vector<const store::VolumeRow*> byGeneration(int parent) const;
    // Every member of the volume by generation, then row number.
    std::vector<const store::VolumeRow*> allByGeneration() const;

  private:
    std::vector<store::VolumeRow> m_rows; // by parent, then row number
    std::unordered_map<int, std::pair<std::size_t, std::size_t>> m_children; // first, end
};

} // namespace tables
