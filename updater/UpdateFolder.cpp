#include "updater/UpdateFolder.h"

#include "updater/FailureText.h"
#include "updater/UpdateLocation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool prepareUpdateFolder(const std::string& folder, std::string& error)
{
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(folder, ec);
    if (fs::is_symlink(own)) {
        error = folder + "：是符号链接";
        return false;
    }
    if (fs::exists(own)) {
        if (!fs::is_directory(own)) {
            error = folder + "：不是文件夹";
            return false;
        }
        return true;
    }
    fs::create_directories(folder, ec);
    if (ec) {
        error = folder + "：" + systemErrorText(ec.value());
        return false;
    }
    return true;
}

void emptyUpdateFolder(const std::string& folder, const std::vector<std::string>& keep)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    std::vector<fs::path> doomed;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (std::find(keep.begin(), keep.end(), name) != keep.end())
            continue;
        std::error_code statusError;
        if (fs::is_directory(fs::status(path, statusError)))
            continue; // a sub-folder, or a link to one
        doomed.push_back(path);
    }
    for (const fs::path& path : doomed) {
        std::error_code removeError;
        fs::remove(path, removeError);
    }
}

bool prepareEdition(const std::string& staging, std::string& error)
{
    const int fd = ::open(staging.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || ::fsync(fd) != 0 || ::fchmod(fd, 0755) != 0) {
        error = staging + "：" + systemErrorText(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool installEdition(const std::string& staging, const std::string& target, std::string& error)
{
    return prepareEdition(staging, error) && renameDurably(staging, target, error);
}

bool renameDurably(const std::string& from, const std::string& to, std::string& error)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = to + "：" + systemErrorText(errno);
        return false;
    }
    return syncFolder(fs::path(to).parent_path().string(), error);
}

bool syncFolder(const std::string& folder, std::string& error)
{
    const std::string path = folder.empty() ? std::string(".") : folder;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = path + "：" + systemErrorText(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

UpdateFolderLock::~UpdateFolderLock()
{
    unlock();
}

UpdateFolderLock::Result UpdateFolderLock::lock(const std::string& folder, std::string& error)
{
    if (m_fd >= 0)
        return Result::Locked;
    const std::string path = pathInFolder(folder, kLockFileName);
    // Never through a link, never waiting on a FIFO or a device.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        error = path + "：" + systemErrorText(errno);
        return Result::Failed;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path + "：不是普通文件";
        ::close(fd);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        ::close(fd);
        if (lockError == EWOULDBLOCK)
            return Result::Busy;
        error = path + "：" + systemErrorText(lockError);
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Locked;
}

void UpdateFolderLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void removeFileQuietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}
