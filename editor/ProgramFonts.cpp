#include "editor/ProgramFonts.h"

#include "platform/office/FontResolver.h"
#include "platform/text/SmallFile.h"

#include <QFontDatabase>
#include <QString>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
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

namespace
{

// Far above the size of the rules; a larger file is not read.
constexpr std::size_t kMaxRulesBytes = 1 << 20;

bool writeAll(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

bool installFontSubstitutes(const fs::path& fontconfigFolder)
{
    const std::string wanted = office::fontconfigSubstitutes().toStdString();
    const fs::path target = fontconfigFolder / kFontSubstitutesFile;
    const text::SmallFile present = text::readSmallRegularFile(target, kMaxRulesBytes);
    if (present.ok() && present.content == wanted)
        return true;
    std::error_code ec;
    fs::create_directories(fontconfigFolder, ec);
    // A new file of a unique name (O_EXCL): nothing already there, a link
    // least of all, is ever written through.
    std::string part =
        (fontconfigFolder / ("." + std::string(kFontSubstitutesFile) + ".XXXXXX")).string();
    const int fd = ::mkostemp(part.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, wanted);
    ::close(fd);
    // rename() replaces a file or a link at the target, never a folder.
    if (written && ::rename(part.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(part.c_str());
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
