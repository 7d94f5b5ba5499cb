#pragma once

#include "store/VolumeRows.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sheets {

// One moment of a walk at one member.
struct MemberVisit {
    enum Moment { Arriving, Leaving };
    int level = 1;             // 1 .. 5; level 1 hangs directly under the directory
    Moment moment = Arriving;
    const store::VolumeRow* row = nullptr; // valid during the callback
    int childCount = -1;       // at leaving, levels 1 .. 4; -1 at level 5 (never read)
};

using VisitFunction = std::function<void(const MemberVisit&)>;

// Where a walk finds the children of a row (in the database's order, bh).
using ChildrenFunction = std::function<std::vector<store::VolumeRow>(int parentBh)>;

// Children read from the volume table, one query per parent.
ChildrenFunction queryChildren(db::Connection& conn, const std::string& table);

// The rows of the first level under directory `directoryBh`, by sdh then bh.
std::vector<store::VolumeRow> firstLevelRows(db::Connection& conn, const std::string& table,
                                             int directoryBh);

// What a directory walk found before its visits.
struct DirectoryWalk {
    int directoryBh = 0;
    std::optional<int> firstGeneration; // sdh of the first level-1 row; none without members
};

// Walks the five generations below directory row `directoryBh` depth-first:
// every member is visited arriving (before its children) and leaving (after
// them, with its number of children); rows below level 5 are never read.
DirectoryWalk walkDirectoryGenerations(db::Connection& conn, const std::string& table,
                                       int directoryBh, const VisitFunction& visit);

// The same walk from a first level the caller chose (its rows in the order
// given), with children from `children`.
void walkGenerations(const std::vector<store::VolumeRow>& firstLevel,
                     const ChildrenFunction& children, const VisitFunction& visit);

// A directory row of a volume: its number and name.
struct DirectoryEntry {
    int bh = 0;
    std::string name;
};

// The directory rows (fbh 0) of a volume in position order (sdh, then bh).
std::vector<DirectoryEntry> directoryEntries(db::Connection& conn, const std::string& table);

} // namespace sheets
