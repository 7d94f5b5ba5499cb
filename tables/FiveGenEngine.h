#pragma once

#include "platform/db/Connection.h"
#include "sheets/DirectoryWalk.h"
#include "tables/TableProgress.h"

#include <array>
#include <string>
#include <vector>

namespace tables
{

// How the tables of a five-generation output are formed.
enum class TableOrder { ByDirectory, ByGeneration, Specified };

// Where the members of one table stand. Positions are pages of the table
// from 1; two positions make a spread.
struct FiveGenPlacement {
    std::array<int, 6>
        nextPosition{};   // [1..5]: first position free for a further member of the level
    int position = 1;     // first page of the member being written
    int pieceCount = 1;   // pages of the member written last
    int levelRow = 2;     // first row of the member's band within its spread
    int spreadOffset = 0; // spreads the earlier tables of the output took
};

// A member as a writer receives it.
struct FiveGenMember {
    std::string name;        // mz as stored
    std::string headingText; // by generation: the level-1 member's heading
    int position = 1;
    int pieceCount = 1;
    int levelRow = 2;
    int spreadOffset = 0;
    // Vertical: the column lines of the pieces written (at most 8 pieces).
    std::vector<std::vector<std::string>> lines;
    // Horizontal: the piece texts (all of them).
    std::vector<std::string> pieces;
};

// A finished table as its formatter receives it.
struct FiveGenTable {
    int tableCount = 0;
    int tableIndex = 0;
    int nextFreePosition = 1; // first position after every page any member reached
    std::string title;        // by directory: final (full width, traditional when asked)
    std::string volumeDescription;
    int firstGeneration = 0;
    TableOrder order = TableOrder::ByDirectory;
    // Per spread of the table (index t - 1), per band: the generation (sdh)
    // its members share, kNoMember or kMixedGenerations.
    std::vector<std::array<int, 5>> bandGenerations;
};

constexpr int kNoMember = -2147483647 - 1;
constexpr int kMixedGenerations = kNoMember + 1;

// The label of band `band` (1 .. 5) on spread t (from 1) of the table: the
// generation its members share; the table's counting from its first
// generation where the band holds nobody; empty where members of several
// generations share the band (a gap in the recorded generations), so that no
// member stands under a generation that is not his.
std::string generationLabel(const FiveGenTable& table, int t, int band);

// An orientation's writer and formatter.
class FiveGenSheet
{
  public:
    virtual ~FiveGenSheet() = default;
    virtual bool isVertical() const = 0;
    virtual void writeMember(const FiveGenMember& member) = 0;
    // Formats the table's spreads, the first being spreadOffset + 1; returns
    // how many spreads the table takes.
    virtual int formatSpreads(const FiveGenTable& table, int spreadOffset) = 0;
};

struct FiveGenOptions {
    std::string volumeTable;
    std::vector<sheets::DirectoryEntry> roots; // by directory, in this order
    TableOrder order = TableOrder::ByDirectory;
    bool removePunctuation = false;
    bool addRelation = false; // vertical: father and relation before the text
    int columnLineBytes = 12; // vertical: 12 or 14
    bool traditional = false;
};

// Column lines of a member's text for the vertical table: `pieceCount`
// pages, the first of 7 column lines, every further one of 9; `lines` holds
// the lines of the first 8 pieces (7 or 9 each, empty past the text).
struct VerticalText {
    int pieceCount = 1;
    std::vector<std::vector<std::string>> lines;
};
VerticalText shapeMemberTextVertical(const std::string& js, const std::string& fz,
                                     const FiveGenOptions& options);

// Pieces of a member's text for the horizontal table: the first of 120
// bytes, every further one of 144; one empty piece for an empty text.
std::vector<std::string> shapeMemberTextHorizontal(const std::string& js,
                                                   const FiveGenOptions& options);

// Number of tables by generation: five generations to a table over the
// volume's members; 0 for a volume without members.
struct GenerationSpan {
    int tables = 0;
    int first = 0;
};
GenerationSpan generationSpan(db::Connection& conn, const std::string& volumeTable);

class VolumeChildren;
struct MemberRow;
// Level-1 rows of each table by generation: the members of the table's first
// generation, and every member that a gap in the recorded generations would
// leave out of every walk, in the table whose generations hold his own; each
// table's rows by generation, then row number.
std::vector<std::vector<const MemberRow*>> generationTableRoots(const VolumeChildren& volume,
                                                                const GenerationSpan& span);

// Forms the tables, walks each of them, has the sheet write every member and
// format every table; spreads count from 1 for every output. Returns the
// number of spreads written.
int layOutFiveGenerationTables(db::Connection& conn, const FiveGenOptions& options,
                               FiveGenSheet& sheet, TableProgress& progress);

// js of the volume's row in the volume catalogue, as stored.
std::string volumeDescription(db::Connection& conn, const std::string& volumeTable);

// Rows of a volume table with fbh above 0 (the members).
int memberCount(db::Connection& conn, const std::string& volumeTable, bool membersOnly);

} // namespace tables
