#include "platform/db/LeftoverFiles.h"

#include <signal.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace db
{

bool processAlive(long pid)
{
    return pid > 0 && pid < 1L << 31 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

int removeFilesOfDeadProcesses(
    const std::filesystem::path& folder,
    const std::function<std::optional<long>(const std::string& name)>& owner)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    std::vector<fs::path> doomed;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::optional<long> pid = owner(it->path().filename().string());
        if (pid && !processAlive(*pid))
            doomed.push_back(it->path());
    }
    int removed = 0;
    for (const fs::path& file : doomed) {
        std::error_code removeError;
        removed += fs::remove(file, removeError) ? 1 : 0;
    }
    return removed;
}

} // namespace db
