#include "store/Folders.h"

#include "platform/text/ByteText.h"

#include <cerrno>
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

std::string fileProblem(int errnoValue)
{
    switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
        return "磁盘已满";
    case EACCES:
    case EPERM:
        return "没有写入权限";
    case EROFS:
        return "磁盘只读";
    case ENOENT:
        return "文件夹不存在";
    case ENOTDIR:
        return "路径中有同名的文件占用了文件夹名";
    case EISDIR:
        return "同名的文件夹占用了文件名";
    case EFBIG:
        return "文件超出允许的大小";
    case EEXIST:
        return "文件已存在";
    case EIO:
        return "磁盘读写出错";
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return "系统资源不足";
    default:
        return "文件操作失败（错误号 " + std::to_string(errnoValue) + "）";
    }
}

} // namespace store
