#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace db
{

// Temporary files are told apart by a lock, not by a process id in their name
// (a process id says nothing across PID namespaces): the process that writes
// one holds an exclusive flock on it while it is in use. The system drops the
// lock when the file is closed or the process ends, a kill included, so a file
// nobody holds a lock on is a leftover.

// Takes the in-use lock on the open file `fd`. False when another open file
// holds it.
bool lockInUse(int fd);

// Creates a new file from the mkstemp pattern `path` (its name is written
// back) and takes its in-use lock: the open descriptor, or -1 with errno set.
// Closing the descriptor ends the use.
int createLockedTemp(std::string& path);

// A new file made by createLockedTemp, in use while this object lives; the
// file itself stays (its owner renames or removes it).
class LockedTempFile
{
  public:
    explicit LockedTempFile(std::string pattern) : m_path(std::move(pattern))
    {
        m_fd = createLockedTemp(m_path);
    }
    ~LockedTempFile();
    LockedTempFile(const LockedTempFile&) = delete;
    LockedTempFile& operator=(const LockedTempFile&) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
    int m_fd = -1;
};

// The mkstemp pattern of a temporary file beside the file `path` while it is
// written: "<folder>/.<name>.XXXXXX".
std::string besideTempPattern(const std::string& path);

// True for the name of such a temporary file of a file whose name ends in
// `extension` (".xlsx": ".卷零一.xlsx.Ab12Cd").
bool isBesideTempName(const std::string& name, const std::string& extension);

// True while some open file holds the in-use lock of `path`; also when the
// file exists but cannot be opened to find out.
bool fileInUse(const std::filesystem::path& path);

// Removes the temporary files directly in `folder` that no process uses any
// more. `lockOf` reads a file's name: nullopt when it is no such file, else
// the name (in the same folder) of the file whose lock marks it in use: its
// own name, or the main file's for a companion such as a "-journal". A
// companion whose main file is gone goes too. Returns how many files went.
int removeUnusedFiles(
    const std::filesystem::path& folder,
    const std::function<std::optional<std::string>(const std::string& name)>& lockOf);

} // namespace db
