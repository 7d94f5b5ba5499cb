#pragma once

#include <string>

namespace db
{

struct CompactResult {
    bool ok = false;
    std::string error; // what failed; empty when ok
};

// Compacts the database file `path` (no other connection may write to it):
// copies it compacted into a new file in the same folder, checks the copy
// (integrity check, the same tables with the same row counts), flushes it to
// disk and renames it over the original. On any failure the copy is removed
// and the original is left as it was.
// Refuses a database that cannot be written (no write permission on the file,
// or on its folder). The copy ("test.db.compact-XXXXXX") is locked while in
// use (LeftoverFiles.h), so leftovers of a run that died can be told from a
// running one's.
CompactResult compactDatabase(const std::string& path);

// Removes the copies that compactions of the database at `path` left behind
// when their process died (a crash, kill -9): those nobody holds the lock of.
// Returns how many files went.
int removeCompactionLeftovers(const std::string& path);

namespace testing
{

// Steps of compactDatabase at which a test can make it fail.
enum class CompactionFault { None, VacuumFails, VerifyFails, RenameFails };

// Makes every following compactDatabase fail at `fault` (None: run normally).
void setCompactionFault(CompactionFault fault);

} // namespace testing

} // namespace db
