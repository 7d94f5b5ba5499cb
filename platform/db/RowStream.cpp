#include "platform/db/RowStream.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <sqlite3.h>

namespace db
{

std::string RowView::text(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return valueText(Value(sqlite3_column_double(m_stmt, column)));
    case SQLITE_NULL:
        return {};
    default: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        const int size = sqlite3_column_bytes(m_stmt, column);
        return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
    }
    }
}

long long RowView::integer(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_stmt, column);
    case SQLITE_NULL:
        return 0;
    case SQLITE_FLOAT:
        return valueInteger(Value(sqlite3_column_double(m_stmt, column)));
    default:
        return leadingInteger(text(column));
    }
}

bool RowView::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

bool RowView::isInteger(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

bool RowView::isEmptyText(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_TEXT &&
           sqlite3_column_bytes(m_stmt, column) == 0;
}

bool readRows(Connection& connection, const std::string& sql, const std::vector<Value>& params,
              const std::function<void(const RowView&)>& row, std::string* error)
{
    std::string reason;
    detail::Statement statement;
    if (!connection.isOpen())
        reason = "no open database";
    else if (statement.prepare(connection.handle(), sql, params, reason) && !statement.isReadOnly())
        reason = "only queries are read row by row";
    if (reason.empty()) {
        const RowView view(statement.get());
        int rc = statement.step();
        for (; rc == SQLITE_ROW; rc = statement.step())
            row(view);
        if (rc == SQLITE_DONE)
            return true;
        reason = sqlite3_errmsg(connection.handle());
    }
    if (error)
        *error = reason;
    return false;
}

} // namespace db
