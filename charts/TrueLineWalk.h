#pragma once

#include "charts/GlyphSet.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace db
{
class Connection;
}

namespace charts
{

// Levels an outline chart goes down at most; children of the last level are
// never read.
constexpr int kTrueLineLevels = 25;

// A member as an outline row shows him; sdh as stored ("" when NULL).
struct OutlineMember {
    int bh = 0;
    std::string mz;
    std::string sdh;
};

// One level of the walk: the siblings in hand and the 1-based position of
// the member being written.
struct OutlineCursor {
    std::span<const OutlineMember> rows;
    int position = 0;
    int recordCount() const { return int(rows.size()); }
    const OutlineMember& current() const { return rows[std::size_t(position - 1)]; }
};

// How outline rows are written: connectors, the surname put before a
// one-character name below the first level (its first character is used),
// and traditional characters for the names.
struct OutlineStyle {
    GlyphSet glyphs;
    std::string surname;
    bool traditional = false;
};

// Where a walk finds a member's true children (rows whose zfbh is his bh);
// the rows stay in place until the walk is over.
using TrueChildrenFunction = std::function<std::span<const OutlineMember>(int bh)>;

// Called for each member in pre-order with the cursors of levels 1 .. level
// (cursors[0] is level 1).
using OutlineVisit = std::function<void(const std::vector<OutlineCursor>& cursors, int level)>;

// Pre-order walk from the first list along true-father links, at most
// kTrueLineLevels deep, so a loop of true fathers ends there.
void walkTrueLine(const std::vector<OutlineMember>& firstLevel,
                  const TrueChildrenFunction& children, const OutlineVisit& visit);

// Row text of the current member of a cursor of level 2 or deeper, behind
// `prefix`: connector by position, generation with two digits, name (with
// the surname's first character before a one-character name).
std::string formatOutlineRow(const OutlineCursor& cursor, int position, const std::string& prefix,
                             const OutlineStyle& style);

// Row text of the member in hand at `level` (1 = the first list).
std::string outlineRowText(const std::vector<OutlineCursor>& cursors, int level,
                           const OutlineStyle& style);

// All rows of a walk, in order.
std::vector<std::string> outlineRows(const std::vector<OutlineMember>& firstLevel,
                                     const TrueChildrenFunction& children,
                                     const OutlineStyle& style);

// Database side of the two outline charts. The volume table must be a
// volume table; otherwise every list is empty. The children functions read
// the volume's rows with one query when they are made and answer from memory.

// Full chart, read with one query: the number of rows with a zfbh above 0
// (the progress range); the first list, the member rows whose zfbh is the
// smallest zfbh above 0, by sdh then bh; their true children, member rows
// in bh order.
struct FullChartRows {
    int trueLineRowCount = 0;
    std::vector<OutlineMember> firstLevel;
    TrueChildrenFunction children;
};
FullChartRows readFullChart(db::Connection& conn, const std::string& table);
std::vector<OutlineMember> fullChartFirstLevel(db::Connection& conn, const std::string& table);

// Flourishing branches: the first member row in bh order named `name`
// (looked up in simplified characters first, then as given), when his zfbh
// is set; his true children are every row with his bh as zfbh.
std::vector<OutlineMember> branchesFirstLevel(db::Connection& conn, const std::string& table,
                                              const std::string& name);
TrueChildrenFunction branchesChildren(db::Connection& conn, const std::string& table);

} // namespace charts
