#pragma once

#include "store/VolumeRows.h"

#include <filesystem>
#include <vector>

namespace store {

enum class EntryKind {
    Member,             // a member row: it and everything below it by fbh
    LineageDirectory,   // a directory of a lineage volume: its whole chart
    BiographyEntry,     // an entry of a biography volume: the row alone
};

struct DeletionResult {
    EditResult result;
    int rowsDeleted = 0;
    std::vector<std::filesystem::path> filesDeleted;
};

// Deletes row bh with everything hung below it by fbh (however deep) in one
// transaction, closes the gap in the directory positions when a directory
// goes, and then, only after the commit, deletes the files of every removed
// row: its photo, its xc file, and for a lineage directory its ejp file
// (named with `directoryShownName`, the name the tree showed).
DeletionResult deleteEntry(db::Connection& conn, const std::string& genealogyId,
                           const std::string& table, int bh, EntryKind kind,
                           const std::string& directoryShownName = {});

// The xc file of a row: <genealogy folder>/xc/<table><bh><name>.exe; empty
// when no safe path results.
std::filesystem::path xcFileName(const std::string& genealogyId, const std::string& table, int bh,
                                 const std::string& name);

// The epj file of a directory of a lineage volume, named with the name the
// tree shows: <genealogy folder>/ejp/<table><name>.epj; empty when no safe
// path results.
std::filesystem::path epjFileName(const std::string& genealogyId, const std::string& table,
                                  const std::string& shownName);

// Deletes the photo and the xc file of one row when they exist.
std::vector<std::filesystem::path> deleteMemberFiles(const std::string& genealogyId,
                                                     const std::string& table, int bh,
                                                     const std::string& name);

} // namespace store
