#include "platform/db/RowReader.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <sqlite3.h>

namespace db
{

RowReader::RowReader() = default;
RowReader::~RowReader() = default;

bool RowReader::open(Connection& connection, const std::string& sql,
                     const std::vector<Value>& params)
{
    m_statement.reset();
    m_onRow = false;
    m_columns = 0;
    m_connection = &connection;
    if (!connection.isOpen())
        return fail("the connection is not open");
    auto statement = std::make_unique<detail::Statement>();
    std::string error;
    if (!statement->prepare(connection.handle(), sql, params, error))
        return fail(error);
    if (!statement->isReadOnly())
        return fail("a reader runs queries only");
    m_statement = std::move(statement);
    m_columns = m_statement->columnCount();
    m_lastError.clear();
    return true;
}

bool RowReader::next()
{
    if (!m_statement)
        return false;
    const int rc = m_statement->step();
    m_onRow = rc == SQLITE_ROW;
    if (!m_onRow) {
        if (rc != SQLITE_DONE)
            fail(detail::errorText(m_connection->handle()));
        m_statement.reset();
    }
    return m_onRow;
}

int RowReader::typeOf(int column) const
{
    if (!m_onRow || column < 0 || column >= m_columns)
        return SQLITE_NULL;
    return sqlite3_column_type(m_statement->get(), column);
}

bool RowReader::isNull(int column) const
{
    return typeOf(column) == SQLITE_NULL;
}

long long RowReader::integer(int column) const
{
    switch (typeOf(column)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_statement->get(), column);
    default:
        return valueInteger(m_statement->column(column));
    }
}

std::string_view RowReader::text(int column) const
{
    switch (typeOf(column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        sqlite3_stmt* stmt = m_statement->get();
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        return data ? std::string_view(data, std::size_t(size)) : std::string_view();
    }
    default:
        m_converted = valueText(m_statement->column(column));
        return m_converted;
    }
}

bool RowReader::fail(const std::string& message)
{
    m_lastError = message;
    return false;
}

} // namespace db
