#include "store/PhotoFiles.h"

#include "platform/db/LeftoverFiles.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace store {

namespace fs = std::filesystem;

namespace
{

bool writeAll(int fd, const std::string& bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= std::size_t(n);
    }
    return true;
}

} // namespace

bool hasPhoto(const std::string& genealogyId, const std::string& table, int bh,
              const std::string& name)
{
    const fs::path path = photoFileName(genealogyId, table, bh, name);
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool writePhoto(const std::string& genealogyId, const std::string& table, int bh,
                const std::string& name, const std::string& bytes, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const fs::path path = photoFileName(genealogyId, table, bh, name);
    if (path.empty())
        return fail("名字不能用作照片文件名");
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path tmp = path.string() + ".tmp" + std::to_string(getpid());
    // In use (locked) until renamed, so the clean-up of leftovers keeps it.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return fail(fileProblem(errno));
    db::lockInUse(fd);
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        const int why = errno;
        fs::remove(tmp, ec);
        ::close(fd);
        return fail(fileProblem(why));
    }
    const int renamed = ::rename(tmp.c_str(), path.c_str());
    const int why = errno;
    ::close(fd);
    if (renamed != 0) {
        fs::remove(tmp, ec);
        return fail(fileProblem(why));
    }
    return true;
}

bool deletePhoto(const std::string& genealogyId, const std::string& table, int bh,
                 const std::string& name)
{
    const fs::path path = photoFileName(genealogyId, table, bh, name);
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec) && fs::remove(path, ec);
}

std::string readPhoto(const std::string& genealogyId, const std::string& table, int bh,
                      const std::string& name)
{
    std::ifstream in(photoFileName(genealogyId, table, bh, name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace store
