#include "platform/text/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace text
{

SmallFile readSmallRegularFile(const std::filesystem::path& path, std::size_t maxBytes, Links links)
{
    SmallFile out;
    const int flags =
        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        out.error = errno;
        if (out.error == ENOENT)
            out.status = SmallFileStatus::Missing;
        else if (out.error == ELOOP && links == Links::Refuse)
            out.status = SmallFileStatus::Link;
        else if (out.error == ENXIO) // a socket
            out.status = SmallFileStatus::NotRegular;
        else
            out.status = SmallFileStatus::Unreadable;
        return out;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        out.error = errno;
        out.status = SmallFileStatus::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        out.status = SmallFileStatus::NotRegular;
        out.folder = S_ISDIR(st.st_mode);
    } else if (std::size_t(st.st_size) > maxBytes) {
        out.status = SmallFileStatus::TooLarge;
    } else {
        std::string bytes;
        bytes.reserve(std::size_t(st.st_size));
        char buffer[8192];
        ssize_t n = 0;
        // A file that grows while it is read stops one buffer past the limit.
        while (bytes.size() <= maxBytes &&
               ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
            if (n > 0)
                bytes.append(buffer, std::size_t(n));
        if (n < 0) {
            out.error = errno;
            out.status = SmallFileStatus::Unreadable;
        } else if (bytes.size() > maxBytes) {
            out.status = SmallFileStatus::TooLarge;
        } else {
            out.status = SmallFileStatus::Read;
            out.content = std::move(bytes);
        }
    }
    ::close(fd);
    return out;
}

} // namespace text
