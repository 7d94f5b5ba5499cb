#include "store/Folders.h"

#include "platform/text/ByteText.h"

#include <cstdlib>
#include <system_error>

namespace store
{

namespace fs = std::filesystem;

namespace
{

fs::path& programFolderSetting()
{
    static fs::path folder;
    return folder;
}

fs::path fromEnv(const char* name)
{
    const char* v = std::getenv(name);
    return (v && *v) ? fs::path(v) : fs::path();
}

} // namespace

fs::path userFolder()
{
    if (fs::path p = fromEnv("ZONGPU_HOME"); !p.empty())
        return p;
    if (fs::path p = fromEnv("XDG_DATA_HOME"); !p.empty())
        return p / "zongpu";
    fs::path home = fromEnv("HOME");
    if (home.empty()) {
        std::error_code ec;
        home = fs::temp_directory_path(ec);
        if (ec)
            home = "/tmp";
    }
    return home / ".local" / "share" / "zongpu";
}

fs::path programFolder()
{
    if (fs::path p = fromEnv("ZONGPU_PROGRAM_DIR"); !p.empty())
        return p;
    return programFolderSetting();
}

void setProgramFolder(const fs::path& folder)
{
    programFolderSetting() = folder;
}

fs::path configPath()
{
    return userFolder() / "config.ini";
}

fs::path dataFolder()
{
    return userFolder() / "data";
}

std::string safeFileName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (const std::string& c : text::characters(name))
        out += text::isPathOrControl(text::firstCodePoint(c)) ? std::string("_") : c;
    if (out.empty() || out == "." || out == "..")
        return "_";
    return out;
}

std::optional<fs::path> pathInFolder(const fs::path& folder, const std::string& name)
{
    fs::path base = folder.lexically_normal();
    if (base.has_parent_path() && base.filename().empty())
        base = base.parent_path();
    const fs::path candidate = (base / safeFileName(name)).lexically_normal();
    if (candidate.parent_path() != base)
        return std::nullopt;
    return candidate;
}

fs::path genealogyFolder(const std::string& genealogyId)
{
    if (genealogyId.empty())
        return dataFolder();
    return dataFolder() / safeFileName(genealogyId);
}

fs::path databasePath(const std::string& genealogyId)
{
    return genealogyFolder(genealogyId) / "test.db";
}

} // namespace store
