#include "platform/db/Compaction.h"

#include "platform/db/Connection.h"
#include "platform/db/LeftoverFiles.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace db
{

namespace
{

using testing::CompactionFault;

std::atomic<CompactionFault> injectedFault{CompactionFault::None};

bool faultAt(CompactionFault step)
{
    return injectedFault.load() == step;
}

std::string systemError(const std::string& what, int code)
{
    return what + ": " + std::strerror(code);
}

// A new, empty file beside the database, in use (locked) while this object
// lives; removed again unless kept.
class TempFile
{
  public:
    explicit TempFile(const std::filesystem::path& database)
    {
        std::string path = database.string() + ".compact-XXXXXX";
        m_fd = createLockedTemp(path);
        if (m_fd < 0) {
            m_error =
                systemError("cannot create a temporary file beside " + database.string(), errno);
            return;
        }
        m_path = path;
    }
    ~TempFile()
    {
        if (!m_path.empty() && !m_kept) {
            std::remove(m_path.c_str());
            std::remove((m_path + "-journal").c_str());
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return m_path; }
    const std::string& error() const { return m_error; }
    void keep() { m_kept = true; }

  private:
    std::string m_path;
    std::string m_error;
    int m_fd = -1;
    bool m_kept = false;
};

// Row count of every table, by name; nullopt when the database cannot be read.
std::optional<std::map<std::string, long long>> tableRowCounts(Connection& connection)
{
    Recordset tables;
    tables.bind(connection);
    if (!tables.open("SELECT name FROM sqlite_master WHERE type = 'table'"))
        return std::nullopt;
    std::map<std::string, long long> counts;
    Recordset count;
    count.bind(connection);
    for (int i = 0; i < tables.recordCount(); ++i, tables.moveNext()) {
        const std::string name = tables.text(0);
        if (!count.open("SELECT count(*) FROM " + detail::quoteIdentifier(name)))
            return std::nullopt;
        counts[name] = count.integer(0);
    }
    return counts;
}

// Empty when the copy passes its integrity check and holds the same tables
// with the same row counts as the source; else what is wrong.
std::string verifyCopy(Connection& source, const std::string& copyPath)
{
    Connection copy;
    if (!copy.open(copyPath))
        return "cannot open the compacted copy: " + copy.lastError();
    Recordset check;
    check.bind(copy);
    if (!check.open("PRAGMA integrity_check"))
        return "integrity check of the compacted copy failed: " + check.lastError();
    if (check.recordCount() != 1 || check.text(0) != "ok")
        return "the compacted copy is damaged: " + check.text(0);
    const auto expected = tableRowCounts(source);
    const auto actual = tableRowCounts(copy);
    if (!expected || !actual)
        return "cannot count the rows of the tables";
    if (*expected != *actual)
        return "the compacted copy differs from the database in its tables or rows";
    if (faultAt(CompactionFault::VerifyFails))
        return "verification of the compacted copy failed (injected)";
    return {};
}

// Gives the copy the original's permissions and flushes it to disk.
std::string flushCopy(const std::string& copyPath, const std::filesystem::path& original)
{
    struct stat info {
    };
    if (::stat(original.c_str(), &info) != 0)
        return systemError("cannot read the permissions of " + original.string(), errno);
    const int fd = ::open(copyPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return systemError("cannot open " + copyPath, errno);
    std::string error;
    if (::fchmod(fd, info.st_mode & 07777) != 0)
        error = systemError("cannot set the permissions of " + copyPath, errno);
    else if (::fsync(fd) != 0)
        error = systemError("cannot flush " + copyPath, errno);
    ::close(fd);
    return error;
}

// Renames the copy over the original and flushes the folder entry.
std::string replaceOriginal(const std::string& copyPath, const std::filesystem::path& original)
{
    if (faultAt(CompactionFault::RenameFails))
        return "cannot rename the compacted copy over " + original.string() + " (injected)";
    if (std::rename(copyPath.c_str(), original.c_str()) != 0)
        return systemError("cannot rename the compacted copy over " + original.string(), errno);
    const int dir = ::open(original.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

CompactResult failed(const std::string& error)
{
    return {false, "compaction failed: " + error};
}

// Empty when the file and its folder may be written; else why not. A file
// without any write permission counts as read-only also for root.
std::string writableError(const std::filesystem::path& original)
{
    struct stat info {
    };
    if (::stat(original.c_str(), &info) != 0)
        return systemError("cannot read " + original.string(), errno);
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(original.c_str(), W_OK) != 0)
        return "the database file is read-only: " + original.string();
    if (::access(original.parent_path().c_str(), W_OK | X_OK) != 0)
        return systemError("cannot write in the folder of " + original.string(), errno);
    return {};
}

// The file whose lock tells whether the copy `name` is in use: the copy
// itself, or for a "-journal" or "-wal" beside it, the copy it belongs to.
std::string copyOf(const std::string& name)
{
    for (const std::string end : {"-journal", "-wal"})
        if (name.size() > end.size() &&
            name.compare(name.size() - end.size(), end.size(), end) == 0)
            return name.substr(0, name.size() - end.size());
    return name;
}

} // namespace

CompactResult compactDatabase(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path original = std::filesystem::absolute(path, ec);
    if (path.empty() || ec)
        return failed("invalid database path: " + path);
    if (auto error = writableError(original); !error.empty())
        return failed(error);
    removeCompactionLeftovers(original.string());
    Connection source;
    if (!source.open(original.string()))
        return failed(source.lastError());
    // A write lock held throughout, so no change can slip in between the copy
    // and the rename and be lost.
    Connection writeLock;
    if (!writeLock.open(original.string()) || !writeLock.begin())
        return failed("the database is in use: " + writeLock.lastError());

    TempFile copy(original);
    if (copy.path().empty())
        return failed(copy.error());
    if (!source.execute("VACUUM INTO ?", {copy.path()}))
        return failed("VACUUM INTO failed: " + source.lastError());
    if (faultAt(CompactionFault::VacuumFails))
        return failed("VACUUM INTO failed (injected)");
    if (auto error = verifyCopy(source, copy.path()); !error.empty())
        return failed(error);
    if (auto error = flushCopy(copy.path(), original); !error.empty())
        return failed(error);
    if (auto error = replaceOriginal(copy.path(), original); !error.empty())
        return failed(error);
    copy.keep();
    return {true, {}};
}

int removeCompactionLeftovers(const std::string& path)
{
    const std::filesystem::path database(path);
    const std::string prefix = database.filename().string() + ".compact-";
    return removeUnusedFiles(database.parent_path().empty() ? std::filesystem::path(".")
                                                            : database.parent_path(),
                             [&](const std::string& name) -> std::optional<std::string> {
                                 if (name.compare(0, prefix.size(), prefix) != 0)
                                     return std::nullopt;
                                 return copyOf(name);
                             });
}

namespace testing
{

void setCompactionFault(CompactionFault fault)
{
    injectedFault.store(fault);
}

} // namespace testing

} // namespace db
