#include "platform/db/Statement.h"

#include "platform/db/SqlText.h"

#include <sqlite3.h>

#include <climits>

namespace db::detail
{

std::string errorText(sqlite3* handle)
{
    if (!handle)
        return "数据库没有打开";
    switch (sqlite3_extended_errcode(handle) & 0xff) {
    case SQLITE_FULL:
        return "磁盘已满，数据库写不进去";
    case SQLITE_READONLY:
        return "数据库文件只能读取（没有写入权限，或已被另一个程序压缩或替换）";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "没有权限读写数据库文件";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "数据库正被另一个程序使用";
    case SQLITE_IOERR:
        return "读写数据库文件时磁盘出错";
    case SQLITE_CANTOPEN:
        return "无法打开数据库文件";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "数据库文件已损坏";
    default:
        return sqlite3_errmsg(handle);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

bool Statement::prepare(sqlite3* handle, const std::string& sql, const std::vector<Value>& params,
                        std::string& error)
{
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_handle = handle;
    if (!handle) {
        error = "no open database";
        return false;
    }
    const std::size_t start = skipFiller(sql);
    if (start == sql.size()) {
        error = "empty statement";
        return false;
    }
    if (sql.size() - start > static_cast<std::size_t>(INT_MAX)) {
        error = "statement too long";
        return false;
    }
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(handle, sql.data() + start,
                                      static_cast<int>(sql.size() - start), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        error = errorText(handle);
        return false;
    }
    const std::size_t rest = static_cast<std::size_t>(tail - sql.data());
    if (!m_stmt || skipFiller(sql, rest) != sql.size()) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        error = "only one SQL statement is allowed per call";
        return false;
    }
    return bindAll(params, error);
}

bool Statement::bindAll(const std::vector<Value>& params, std::string& error)
{
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (static_cast<std::size_t>(expected) != params.size()) {
        error = "statement expects " + std::to_string(expected) + " parameters, got " +
                std::to_string(params.size());
        return false;
    }
    for (int i = 0; i < expected; ++i) {
        const Value& value = params[static_cast<std::size_t>(i)];
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<long long>(&value))
            rc = sqlite3_bind_int64(m_stmt, i + 1, *n);
        else if (const auto* d = std::get_if<double>(&value))
            rc = sqlite3_bind_double(m_stmt, i + 1, *d);
        else if (const auto* s = std::get_if<std::string>(&value))
            rc = sqlite3_bind_text64(m_stmt, i + 1, s->data(), s->size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        else
            rc = sqlite3_bind_null(m_stmt, i + 1);
        if (rc != SQLITE_OK) {
            error = errorText(m_handle);
            return false;
        }
    }
    return true;
}

bool Statement::rebind(const std::vector<Value>& params, std::string& error)
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    return bindAll(params, error);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

int Statement::step()
{
    return sqlite3_step(m_stmt);
}

Value Statement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return static_cast<long long>(sqlite3_column_int64(m_stmt, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, index);
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, index));
        const int size = sqlite3_column_bytes(m_stmt, index);
        return std::string(data ? data : "", data ? static_cast<std::size_t>(size) : 0);
    }
    default:
        return std::monostate{};
    }
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

std::string Statement::columnName(int index) const
{
    const char* name = sqlite3_column_name(m_stmt, index);
    return name ? name : "";
}

bool Statement::isReadOnly() const
{
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

} // namespace db::detail
