#include "platform/db/Connection.h"

#include "platform/db/Statement.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace db
{

namespace
{

constexpr int busyTimeoutMs = 5000;
constexpr char sqliteMagic[] = "SQLite format 3"; // 16 bytes with its NUL

// True when the file starts with the SQLite header magic.
bool hasSqliteHeader(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char header[sizeof sqliteMagic] = {};
    in.read(header, sizeof header);
    return in.gcount() == static_cast<std::streamsize>(sizeof header) &&
           std::memcmp(header, sqliteMagic, sizeof header) == 0;
}

} // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

Connection::Connection(Connection&& other) noexcept
    : m_cached(std::move(other.m_cached)), m_cachedSql(std::move(other.m_cachedSql)),
      m_handle(std::exchange(other.m_handle, nullptr)), m_path(std::move(other.m_path)),
      m_lastError(std::move(other.m_lastError))
{
    other.m_path.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        close();
        m_cached = std::move(other.m_cached);
        m_cachedSql = std::move(other.m_cachedSql);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_lastError = std::move(other.m_lastError);
        other.m_path.clear();
    }
    return *this;
}

bool Connection::open(const std::string& path)
{
    close();
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(path, ec);
    if (path.empty() || ec)
        return fail("数据库路径无效：" + path);
    if (!std::filesystem::exists(file, ec))
        return fail("数据库文件不存在：" + path);
    if (!std::filesystem::is_regular_file(file, ec))
        return fail("不是普通文件：" + path);
    if (!hasSqliteHeader(file))
        return fail("不是本系统的数据库文件：" + path);

    // An absolute path never starts with "file:", so it is never read as a URI.
    // A connection is used by one thread at a time: no locking per call.
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = detail::errorText(handle);
        sqlite3_close(handle);
        return fail("无法打开数据库 " + path + "：" + reason);
    }
    m_handle = handle;
    m_path = path;
    sqlite3_busy_timeout(m_handle, busyTimeoutMs);
    sqlite3_extended_result_codes(m_handle, 1);
    if (!checkDatabaseFile()) {
        const std::string reason = m_lastError;
        close();
        return fail(reason);
    }
    m_lastError.clear();
    return true;
}

// Reads the schema, so a damaged or cut-off file fails here and not at the
// first read of a table.
bool Connection::checkDatabaseFile()
{
    if (!execute("SELECT count(*) FROM sqlite_master"))
        return fail("数据库文件无法使用：" + m_path + "（" + m_lastError + "）");
    return true;
}

void Connection::close()
{
    m_cached.reset();
    m_cachedSql.clear();
    if (m_handle) {
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
    }
    m_path.clear();
}

bool Connection::execute(const std::string& sql, const std::vector<Value>& params)
{
    std::string error;
    if (m_cached && m_cachedSql == sql && m_handle) {
        if (!m_cached->rebind(params, error)) {
            m_cached->reset();
            return fail(error);
        }
    } else {
        auto statement = std::make_unique<detail::Statement>();
        m_cached.reset();
        m_cachedSql.clear();
        if (!statement->prepare(m_handle, sql, params, error))
            return fail(error);
        m_cached = std::move(statement);
        m_cachedSql = sql;
    }
    int rc = m_cached->step();
    while (rc == SQLITE_ROW)
        rc = m_cached->step();
    if (rc != SQLITE_DONE) {
        const std::string reason = detail::errorText(m_handle);
        m_cached->reset();
        return fail(reason);
    }
    m_cached->reset();
    m_lastError.clear();
    return true;
}

long long Connection::lastInsertRowId() const
{
    return m_handle ? sqlite3_last_insert_rowid(m_handle) : 0;
}

void Connection::releaseCache()
{
    if (m_handle)
        sqlite3_db_release_memory(m_handle);
}

int Connection::changes() const
{
    return m_handle ? sqlite3_changes(m_handle) : 0;
}

bool Connection::begin()
{
    return execute("BEGIN IMMEDIATE");
}

bool Connection::commit()
{
    return execute("COMMIT");
}

bool Connection::rollback()
{
    return execute("ROLLBACK");
}

bool Connection::inTransaction() const
{
    return m_handle && sqlite3_get_autocommit(m_handle) == 0;
}

bool Connection::fail(const std::string& message)
{
    m_lastError = message;
    return false;
}

} // namespace db
