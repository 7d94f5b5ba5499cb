#pragma once

#include "store/VolumeRows.h"

#include <functional>
#include <string>

namespace store
{

// Stores a new name of row bh: `write` runs the statements that store it (on
// conn, in one transaction) and the row's photo, if it has one, is given the
// new name before the commit. The rename is recorded first, so that after an
// interruption at any point the next open gives the photo the name the row
// has. On failure nothing has changed and the error says why in Chinese.
EditResult storeNameWithPhoto(db::Connection& conn, const std::string& genealogyId,
                              const std::string& table, int bh, const std::string& oldName,
                              const std::string& newName, const std::function<bool()>& write);

namespace testing
{

// Points of storeNameWithPhoto at which a test can stop it as a kill would:
// nothing more is done, not even the clean-up.
enum class RenameStop { None, AfterRecord, AfterPhotoRename, AfterCommit };

// Makes every following storeNameWithPhoto stop at `stop` (None: run normally).
void setRenameStop(RenameStop stop);

} // namespace testing

} // namespace store
