#include "store/GenealogyLock.h"

#include "store/Folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace store
{

namespace
{

const char* const kLockName = ".zongpu.lock";

struct HeldLock {
    std::string genealogyId;
    int fd = -1;
};

HeldLock& held()
{
    static HeldLock lock;
    return lock;
}

// True when fd is still the file at path (the folder was not removed and
// made again meanwhile).
bool sameFile(int fd, const std::filesystem::path& path)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

bool lockGenealogy(const std::string& genealogyId, std::string* error)
{
    if (genealogyId.empty())
        return true; // no genealogy named: nothing to open
    const std::filesystem::path path = genealogyFolder(genealogyId) / kLockName;
    HeldLock& lock = held();
    if (lock.fd >= 0 && lock.genealogyId == genealogyId && sameFile(lock.fd, path))
        return true;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return true; // nothing to lock with; a folder that takes no file takes no writes either
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        if (!heldElsewhere)
            return true;
        if (error)
            *error = "宗谱“" + genealogyId +
                     "”已在另一个宗谱管理程序中打开。同一宗谱同时只能在一个程序中打开，"
                     "请先关闭那个程序，或输入另一个宗谱。";
        return false;
    }
    unlockGenealogy();
    lock.genealogyId = genealogyId;
    lock.fd = fd;
    return true;
}

void unlockGenealogy()
{
    HeldLock& lock = held();
    if (lock.fd >= 0)
        ::close(lock.fd);
    lock = HeldLock{};
}

} // namespace store
