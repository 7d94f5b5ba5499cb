#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace store
{

// An entry at a record's name that is no record this program can read (a
// folder, a link, a FIFO, a file larger than any record): not read, and
// moved out of the way under a name beginning with "已搁置".
struct SetAsideRecord {
    std::filesystem::path record;  // where it was
    std::filesystem::path movedTo; // where it is now; empty when it could not be moved
    std::string why;               // what it is, in Chinese
};

// Makes a genealogy ready for use: this program holds its lock
// (lockGenealogy), its folders and database exist
// (createGenealogyDatabase), the database passes a quick integrity check,
// and what an interrupted run left behind is finished: file removals of
// deleted rows, temporary photo and database files, compaction copies.
// False with the reason when the genealogy must not be used: another program
// has it open or its lock cannot be taken, the folder cannot be made, or the
// database is damaged (it is then never written). Entries at record names
// that are no records are set aside and listed in *setAside.
bool prepareGenealogy(const std::string& genealogyId, std::string* error = nullptr,
                      std::vector<SetAsideRecord>* setAside = nullptr);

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

// Finishes every record left in the genealogy folder and removes the
// temporary files that no process uses any more (compaction copies, photo
// writes, output saves in the output folders). A rename record gives the
// row's photo the name the row has now; a removal record removes the files
// of the rows it lists that are gone. A record acts only on the photo, xc or
// epj file of the row it names (number and name), and never on a file that a
// row of the table as it stands has. Entries that are no readable record are
// set aside and listed in *setAside. Returns the number of temporary files
// removed.
int finishInterruptedWork(const std::string& genealogyId,
                          std::vector<SetAsideRecord>* setAside = nullptr);
} // namespace store
