#pragma once

#include "store/VolumeRows.h"

namespace store
{

// Position a new directory row takes when inserted while row `selectedBh` is
// selected: after the selected directory, or after the directory heading the
// selected member's chart, whose position is kept in `insertAfterPosition`.
// With no row selected, after the position kept from the previous opening
// (so 1 at the first), at most after the last directory. 1 in a volume
// without directory rows.
int proposedDirectoryPosition(db::Connection& conn, const std::string& table, int selectedBh,
                              int& insertAfterPosition);

// Inserts a directory row numbered `bh` at `position`, moving every directory
// row at that position or later one on, all in one transaction.
EditResult insertDirectory(db::Connection& conn, const std::string& table, int bh,
                           const std::string& typedName, int position);

// Renames row bh (any kind), writing its position or generation back as given;
// its photo follows the new name.
EditResult renameDirectory(db::Connection& conn, const std::string& genealogyId,
                           const std::string& table, int bh, const std::string& typedName,
                           const std::string& position);

enum class MoveDirection { Up, Down };

// Swaps directory row bh with its neighbour, in one transaction. Nothing
// happens (and ok is returned) for a member row or when there is no neighbour.
EditResult moveDirectory(db::Connection& conn, const std::string& table, int bh,
                         MoveDirection direction);

} // namespace store
