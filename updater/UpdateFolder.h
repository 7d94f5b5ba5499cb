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

// Flushes `staging` to disk and makes it executable (0755). False with a reason in `error`.
bool prepareEdition(const std::string& staging, std::string& error);

// prepareEdition, then renames `staging` to `target`, replacing an older file in one step,
// and flushes the folder. False with a reason in `error`; `staging` then stays where it was
// unless the rename itself was done.
bool installEdition(const std::string& staging, const std::string& target, std::string& error);

// Renames `from` to `to` (replacing it) and flushes the folder of `to`. False with a reason.
bool renameDurably(const std::string& from, const std::string& to, std::string& error);

// Flushes the entries of `folder` (creations, renames) to disk. False with a reason.
bool syncFolder(const std::string& folder, std::string& error);

// An exclusive lock on the lock file (kLockFileName) of an update folder, so that one
// updater at a time works on it. Released when destroyed or when the process ends.
class UpdateFolderLock
{
  public:
    enum class Result { Locked, Busy, Failed };

    UpdateFolderLock() = default;
    ~UpdateFolderLock();
    UpdateFolderLock(const UpdateFolderLock&) = delete;
    UpdateFolderLock& operator=(const UpdateFolderLock&) = delete;

    // Takes the lock without waiting. Busy when another holds it; Failed with a reason in
    // `error` when the lock file cannot be used (a link, not a regular file, no permission).
    Result lock(const std::string& folder, std::string& error);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
};

// Deletes `path` if it exists; a missing file is no error.
void removeFileQuietly(const std::string& path);
