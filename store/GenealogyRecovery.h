#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace store
{

// Makes a genealogy ready for use: this program holds its lock
// (lockGenealogy), its folders and database exist
// (createGenealogyDatabase), the database passes a quick integrity check,
// and what an interrupted run left behind is finished: file removals of
// deleted rows, temporary photo and database files, compaction copies.
// False with the reason when the genealogy must not be used: another program
// has it open, the folder cannot be made, or the database is damaged (it is
// then never written).
bool prepareGenealogy(const std::string& genealogyId, std::string* error = nullptr);

// Quick integrity check of a database file; false with what is wrong.
bool databaseIntact(const std::string& path, std::string* error = nullptr);

// A file of a row that goes with the row: removed once the row is gone.
struct RowFile {
    int bh = 0;
    std::string name;           // the row's stored name
    std::filesystem::path file; // inside the genealogy folder
};

// Records, durably, the files to remove once the rows of `table` are
// deleted; written before the deleting transaction commits. Returns the
// record's path, empty (and the reason in *error) when it could not be
// written.
std::filesystem::path recordPendingRemovals(const std::string& genealogyId,
                                            const std::string& table,
                                            const std::vector<RowFile>& files,
                                            std::string* error = nullptr);

// Records, durably, that row bh of `table` and its photo change from oldName
// to newName; written before the transaction that stores the new name.
// Returns the record's path, empty (and the reason in *error) on failure.
std::filesystem::path recordPendingRename(const std::string& genealogyId,
                                          const std::string& table, int bh,
                                          const std::string& oldName,
                                          const std::string& newName,
                                          std::string* error = nullptr);

// Carries out a rename record: the row's photo is given the name the row has
// now (the new one when the transaction committed, else the old one), then
// the record is dropped. False (the record stays) when the database cannot
// be read or the photo cannot be renamed.
bool finishPendingRename(const std::string& genealogyId, const std::filesystem::path& record);

// Carries out a record: removes every listed file whose row (same number,
// same name) is no longer in the table, keeps the others, then drops the
// record. False (the record stays) when the database cannot be read.
bool finishPendingRemovals(const std::string& genealogyId, const std::filesystem::path& record);

// Finishes every record left in the genealogy folder (removals, renames)
// and removes the temporary files that no process uses any more (compaction
// copies, photo writes, output saves in the output folders). Returns the number of files
// removed.
int finishInterruptedWork(const std::string& genealogyId);

} // namespace store
