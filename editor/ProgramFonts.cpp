#include "editor/ProgramFonts.h"

#include "platform/office/FontResolver.h"

#include <QFontDatabase>
#include <QString>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

fs::path userFontconfigFolder()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return fs::path(xdg) / "fontconfig" / "conf.d";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/tmp") / ".config" / "fontconfig" / "conf.d";
}

bool installFontSubstitutes(const fs::path& fontconfigFolder)
{
    const std::string wanted = office::fontconfigSubstitutes().toStdString();
    const fs::path target = fontconfigFolder / kFontSubstitutesFile;
    {
        std::ifstream in(target, std::ios::binary);
        if (in && std::string(std::istreambuf_iterator<char>(in), {}) == wanted)
            return true;
    }
    std::error_code ec;
    fs::create_directories(fontconfigFolder, ec);
    const fs::path part = fontconfigFolder / (std::string(kFontSubstitutesFile) + ".part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << wanted;
        if (!out.flush()) {
            fs::remove(part, ec);
            return false;
        }
    }
    fs::rename(part, target, ec);
    if (!ec)
        return true;
    fs::remove(part, ec);
    return false;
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
