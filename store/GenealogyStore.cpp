#include "store/GenealogyStore.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/Schema.h"
#include "platform/text/ChineseNumerals.h"
#include "platform/text/IniFile.h"
#include "store/Folders.h"

#include <system_error>
#include <unistd.h>

namespace store
{

namespace fs = std::filesystem;

std::string volumeTableName(int n)
{
    if (n < 1 || n > 99)
        return {};
    if (n <= 9)
        return "卷零" + text::chineseNumerals(n);
    if (n == 10)
        return "卷一十";
    if (n <= 19)
        return "卷十" + text::chineseNumerals(n - 10);
    const int units = n % 10;
    return "卷" + text::chineseNumerals(n / 10) + (units ? text::chineseNumerals(units) : "十");
}

fs::path photoFileName(const std::string& genealogyId, const std::string& table, int bh,
                       const std::string& name)
{
    const auto path = pathInFolder(genealogyFolder(genealogyId) / "xp",
                                   table + std::to_string(bh) + name + ".jpg");
    return path ? *path : fs::path();
}

bool ensureGenealogyFolders(const std::string& genealogyId)
{
    const fs::path folder = genealogyFolder(genealogyId);
    std::error_code ec;
    fs::create_directories(folder / "xc", ec);
    fs::create_directories(folder / "xp", ec);
    return fs::is_directory(folder / "xc", ec) && fs::is_directory(folder / "xp", ec);
}

bool createGenealogyDatabase(const std::string& genealogyId, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!ensureGenealogyFolders(genealogyId))
        return fail("无法建立宗谱文件夹（名称过长、磁盘已满或没有写入权限）");
    const fs::path target = databasePath(genealogyId);
    std::error_code ec;
    if (fs::exists(target, ec))
        return true;

    // Build the new database under a temporary name, then move it in place.
    const fs::path tmp = target.string() + ".new" + std::to_string(getpid());
    fs::remove(tmp, ec);
    std::string why;
    if (!db::createDatabase(tmp.string(), &why))
        return fail(why);
    bool ok;
    {
        db::Connection conn;
        ok = conn.open(tmp.string()) && conn.execute(db::catalogCreateSql());
        if (!ok)
            why = conn.lastError();
    }
    if (ok && fs::exists(target, ec)) {
        fs::remove(tmp, ec); // made by someone else meanwhile; keep theirs
        return true;
    }
    if (ok) {
        fs::rename(tmp, target, ec);
        if (ec) {
            ok = false;
            why = ec.message();
        }
    }
    if (!ok) {
        fs::remove(tmp, ec);
        return fail(why);
    }
    return true;
}

std::string readSetting(const std::string& section, const std::string& key,
                        const std::string& fallback)
{
    text::IniFile ini;
    ini.load(configPath().string());
    return ini.contains(section, key) ? ini.value(section, key) : fallback;
}

StartSettings readStartSettings()
{
    text::IniFile ini;
    ini.load(configPath().string());
    return {ini.value("config", "test"), ini.value("config", "test1"),
            ini.value("config", "test2")};
}

bool saveStartSettings(const std::string& location, const std::string& name,
                       const std::string& hall, std::string* error)
{
    std::error_code ec;
    fs::create_directories(userFolder(), ec);
    text::IniFile ini;
    if (!ini.load(configPath().string())) {
        if (error)
            *error = ini.error();
        return false;
    }
    ini.setValue("config", "test1", name);
    ini.setValue("config", "test2", hall);
    ini.setValue("config", "test", location + name + hall);
    if (!ini.save(configPath().string())) {
        if (error)
            *error = ini.error();
        return false;
    }
    return true;
}

std::string sheetPassword()
{
    return readSetting("output", "sheetPassword", "2195520");
}

} // namespace store
