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
    auto refuse = [&](const std::string& why) {
        if (error)
            *error = "宗谱“" + genealogyId + "”无法加锁：锁文件 " + path.string() + " " + why +
                     "。为免两个程序同时修改同一宗谱，系统不会打开它。"
                     "请删除或改正该文件，或输入另一个宗谱。";
        return false;
    };
    // Never through a link, never blocking, never truncating: the file is
    // only held, not written. An existing file that this account may not
    // write locks as well opened for reading (another account's lock).
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
    int why = errno;
    if (fd < 0 && (why == EACCES || why == EPERM || why == EROFS)) {
        fd = ::open(path.c_str(), O_RDONLY | flags);
        if (fd < 0 && errno != ENOENT) // else: it could not be made
            why = errno;
    }
    if (fd < 0) {
        if (why == ELOOP)
            return refuse("是一个符号链接");
        if (why == EISDIR)
            return refuse("是一个文件夹");
        if (why == ENXIO)
            return refuse("不是普通文件");
        return refuse("无法打开（" + fileProblem(why) + "）");
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        return refuse(folder ? "是一个文件夹" : "不是普通文件");
    }
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        why = errno;
        ::close(fd);
        if (why != EWOULDBLOCK)
            return refuse("无法加锁（" + fileProblem(why) + "）");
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
