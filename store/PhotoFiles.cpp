#include "store/PhotoFiles.h"

#include "store/GenealogyStore.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace store {

namespace fs = std::filesystem;

bool hasPhoto(const std::string& genealogyId, const std::string& table, int bh,
              const std::string& name)
{
    const fs::path path = photoFileName(genealogyId, table, bh, name);
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool writePhoto(const std::string& genealogyId, const std::string& table, int bh,
                const std::string& name, const std::string& bytes, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const fs::path path = photoFileName(genealogyId, table, bh, name);
    if (path.empty())
        return fail("no file name for this row");
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path tmp = path.string() + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return fail("cannot write " + tmp.string());
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return fail(ec.message());
    }
    return true;
}

bool deletePhoto(const std::string& genealogyId, const std::string& table, int bh,
                 const std::string& name)
{
    const fs::path path = photoFileName(genealogyId, table, bh, name);
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec) && fs::remove(path, ec);
}

bool renamePhoto(const std::string& genealogyId, const std::string& table, int bh,
                 const std::string& oldName, const std::string& newName)
{
    if (oldName == newName || !hasPhoto(genealogyId, table, bh, oldName))
        return true;
    const fs::path to = photoFileName(genealogyId, table, bh, newName);
    std::error_code ec;
    if (to.empty() || fs::exists(to, ec))
        return false; // never over another file
    fs::rename(photoFileName(genealogyId, table, bh, oldName), to, ec);
    return !ec;
}

std::string readPhoto(const std::string& genealogyId, const std::string& table, int bh,
                      const std::string& name)
{
    std::ifstream in(photoFileName(genealogyId, table, bh, name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace store
