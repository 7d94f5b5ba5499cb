#pragma once

#include "platform/db/Connection.h"
#include "sheets/DirectoryWalk.h"
#include "tables/TableProgress.h"
#include "tables/VolumeChildren.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace tables
{

// One entry of a modern table: a share of a member's text, cut into the two
// lines the page prints; the first entry of a member also carries its
// relation, generation and short name.
struct ModernEntry {
    std::array<std::string, 2> lines;
    std::string relation;   // fz on the first entry
    std::string generation; // sdh in decimal on the first entry
    std::string shortName;  // the first 4 bytes of mz on the first entry
};

// One directory as the page writers receive it.
struct ModernDirectory {
    std::string title;                      // final: full width, traditional when asked
    int rowNumber = 0;                      // bh of the directory row
    std::string description;                // js of the volume, as stored
    std::deque<ModernEntry> entries;        // in small blocks: never one array of megabytes
    std::array<std::vector<int>, 4> levels; // bh of the members of levels 1 .. 4
    int pageCount = 0;
};

// Appends the entries of the five generations below directory row
// `rowNumber`, level by level, each parent's children by sdh then bh. A
// member's text loses its CR LF pairs and is cut into lines of `lineBytes`
// (never inside a character), two lines to an entry; a member without text
// gets one entry all the same. For stacked (vertical) lines the text is cut
// as it prints there: in full width, every character a full line.
void collectModernEntries(const VolumeChildren& volume, int rowNumber, std::size_t lineBytes,
                          ModernDirectory& directory, bool stacked = false);
void collectModernEntries(db::Connection& conn, const std::string& volumeTable, int rowNumber,
                          std::size_t lineBytes, ModernDirectory& directory, bool stacked = false);

// An orientation's page writer.
class ModernPageWriter
{
  public:
    virtual ~ModernPageWriter() = default;
    virtual std::size_t lineBytes() const = 0; // half an entry's text
    virtual bool stacksText() const = 0;       // lines printed as vertical text
    virtual int entriesPerPage() const = 0;
    virtual void writePages(const ModernDirectory& directory) = 0;
};

struct ModernOptions {
    std::string volumeTable;
    std::vector<sheets::DirectoryEntry> roots;
    bool traditional = false;
};

// The driver: every directory of `roots`, in order, collected and handed to
// the writer.
void runModernTables(db::Connection& conn, const ModernOptions& options, ModernPageWriter& writer,
                     TableProgress& progress);

} // namespace tables
