#pragma once

#include "platform/db/Connection.h"

#include <string>
#include <vector>

namespace biographies
{

// Member counts of one group of members (a volume or one generation).
struct MemberCounts {
    int total = 0;
    int female = 0; // fz ends in 女
    int dead = 0;   // zf is "0"
    int male() const { return total - female; }
    int living() const { return total - dead; }
};

struct GenerationCounts {
    int generation = 0; // sdh
    MemberCounts counts;
};

// The counts of a lineage volume: members are the rows with zfbh > 0.
struct VolumeStatistics {
    MemberCounts volume;
    // Every generation from the smallest to the largest sdh of the members,
    // those without members included; empty when no member has an sdh.
    std::vector<GenerationCounts> generations;
};

// Counts the members of a volume table. False with the reason when the table
// is not a volume table or the query fails.
bool countVolumeMembers(db::Connection& conn, const std::string& table, VolumeStatistics* out,
                        std::string* error);

// Writes the statistics sheet into sheet 1 of the active workbook: the title
// (genealogy id + "[" + table + "]_数据统计表"), the headings, the volume's
// row and one row per generation, in the font given.
void writeStatisticsSheet(const VolumeStatistics& statistics, const std::string& genealogyId,
                          const std::string& table, const std::string& font);

// The whole output: counts, writes a new workbook, saves it protected as
// table + "统计.xls" in the folder "数据统计", shows it and closes it. When the
// counting or the save fails it shows the reason, writes nothing and
// returns false.
bool exportStatistics(db::Connection& conn, const std::string& genealogyId,
                      const std::string& table, const std::string& font);

} // namespace biographies
