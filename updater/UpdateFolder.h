#pragma once

#include <string>
#include <vector>

// Makes sure `folder` exists as a real folder, creating it and missing parents. False with
// a reason in `error` when it is a symbolic link, is not a folder, or cannot be created.
bool prepareUpdateFolder(const std::string& folder, std::string& error);

// Deletes every top-level entry of `folder` that is not a folder (nor a link to one) and
// whose name is none of `keep` (exact, case-sensitive). Sub-folders stay untouched; a link
// is deleted, never its target. Failed deletions are ignored.
void emptyUpdateFolder(const std::string& folder, const std::vector<std::string>& keep);

// Flushes `staging` to disk, renames it to `target` (replacing an older file) and makes it
// executable (0755). False with a reason in `error`; `staging` then stays where it was.
bool installEdition(const std::string& staging, const std::string& target, std::string& error);

// Deletes `path` if it exists; a missing file is no error.
void removeFileQuietly(const std::string& path);
