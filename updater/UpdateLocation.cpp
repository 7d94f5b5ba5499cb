#include "updater/UpdateLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace
{

constexpr const char* kBuiltInAddress = "https://update.zongpu.org/qorvel/qorvelV.3.8.exe";

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeFolder()
{
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
            home = entry->pw_dir;
    }
    return home.empty() ? std::string("/") : home;
}

} // namespace

std::string updateAddress()
{
    const std::string address = environment("QORVEL_UPDATE_URL");
    return address.empty() ? std::string(kBuiltInAddress) : address;
}

std::string updateFolderPath()
{
    std::string folder = environment("QORVEL_DIR");
    if (folder.empty())
        folder = pathInFolder(homeFolder(), kUpdaterFileName);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

int stallTimeoutMs()
{
    const std::string text = environment("QORVEL_STALL_MS");
    char* end = nullptr;
    const long ms = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || ms <= 0 || ms > kStallTimeoutMs)
        return kStallTimeoutMs;
    return int(ms);
}

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}
