#include "platform/db/DatabaseFile.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace db
{

namespace
{

bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

// Writes the database header, so the new file is a real database and not
// an empty file.
bool writeHeader(const std::string& path, std::string& reason)
{
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, "PRAGMA user_version = 0", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        reason = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    if (sqlite3_close(handle) != SQLITE_OK && rc == SQLITE_OK) {
        reason = "cannot close the new database";
        rc = SQLITE_ERROR;
    }
    return rc == SQLITE_OK;
}

} // namespace

bool createDatabase(const std::string& path, std::string* error)
{
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(path, ec);
    if (path.empty() || ec)
        return fail(error, "invalid database path: " + path);
    // O_EXCL: never take over a file that exists, not even one made meanwhile.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int code = errno;
        if (code == EEXIST)
            return fail(error, "file already exists: " + path);
        return fail(error, "cannot create " + path + ": " + std::strerror(code));
    }
    ::close(fd);
    std::string reason;
    if (!writeHeader(file.string(), reason)) {
        std::filesystem::remove(file, ec);
        std::filesystem::remove(file.string() + "-journal", ec);
        return fail(error, "cannot create database " + path + ": " + reason);
    }
    return true;
}

} // namespace db
