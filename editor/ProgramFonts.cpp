#include "editor/ProgramFonts.h"

#include <QFontDatabase>
#include <QString>
#include <cstdlib>
#include <system_error>

namespace editor {

namespace fs = std::filesystem;

fs::path userFontsFolder()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "fonts";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/tmp") / ".local" / "share" / "fonts";
}

int installProgramFonts(const fs::path& programFontsFolder, const fs::path& userFonts)
{
    std::error_code ec;
    if (!fs::is_directory(programFontsFolder, ec))
        return 0;
    int copied = 0;
    // increment(ec): the ++ of a range-for throws on a read error.
    fs::directory_iterator it(programFontsFolder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const fs::path source = entry.path();
        std::string ext = source.extension().string();
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".ttf" || !entry.is_regular_file(ec))
            continue;
        const fs::path target = userFonts / source.filename();
        if (!fs::exists(target, ec)) {
            fs::create_directories(userFonts, ec);
            if (fs::copy_file(source, target, ec))
                ++copied;
        }
        QFontDatabase::addApplicationFont(QString::fromStdString(source.string()));
    }
    return copied;
}

} // namespace editor
