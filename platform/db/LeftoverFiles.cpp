#include "platform/db/LeftoverFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace db
{

bool lockInUse(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

int createLockedTemp(std::string& path)
{
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!lockInUse(fd)) { // a new file: nobody else can hold it
        const int saved = errno;
        ::unlink(path.c_str());
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

LockedTempFile::~LockedTempFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string besideTempPattern(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "/." + name + ".XXXXXX";
}

bool isBesideTempName(const std::string& name, const std::string& extension)
{
    constexpr std::size_t kRandom = 6; // the XXXXXX of mkstemp
    const std::size_t tail = extension.size() + 1 + kRandom;
    if (name.size() < 2 + tail || name[0] != '.')
        return false;
    const std::size_t at = name.size() - tail;
    if (name.compare(at, extension.size(), extension) != 0 || name[at + extension.size()] != '.')
        return false;
    for (std::size_t i = name.size() - kRandom; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

namespace
{

// Opens `path` and takes its in-use lock: the descriptor when nobody else
// holds it; -1 when it is in use or cannot be opened (`missing` when it is gone).
int takeUnused(const std::filesystem::path& path, bool* missing)
{
    *missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return -1;
    }
    if (!lockInUse(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool fileInUse(const std::filesystem::path& path)
{
    bool missing = false;
    const int fd = takeUnused(path, &missing);
    if (fd >= 0)
        ::close(fd);
    return fd < 0 && !missing;
}

int removeUnusedFiles(
    const std::filesystem::path& folder,
    const std::function<std::optional<std::string>(const std::string& name)>& lockOf)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    std::vector<std::pair<fs::path, fs::path>> candidates; // file, its lock's file
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError))
            continue;
        if (const auto lockName = lockOf(it->path().filename().string()))
            candidates.emplace_back(it->path(), folder / *lockName);
    }
    int removed = 0;
    for (const auto& [file, lockFile] : candidates) {
        // The lock is held while the file goes, so a writer cannot take it up meanwhile.
        bool missing = false;
        const int fd = takeUnused(lockFile, &missing);
        if (fd < 0 && !missing)
            continue;
        std::error_code removeError;
        removed += fs::remove(file, removeError) ? 1 : 0;
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}

} // namespace db
