#include "updater/UpdateFolder.h"

#include "updater/FailureText.h"

#include <fcntl.h>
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

bool installEdition(const std::string& staging, const std::string& target, std::string& error)
{
    const int fd = ::open(staging.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = staging + "：" + systemErrorText(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    if (::chmod(staging.c_str(), 0755) != 0 || ::rename(staging.c_str(), target.c_str()) != 0) {
        error = target + "：" + systemErrorText(errno);
        return false;
    }
    return true;
}

void removeFileQuietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}
