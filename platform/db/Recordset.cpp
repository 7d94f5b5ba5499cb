#include "platform/db/Recordset.h"

#include "platform/db/Connection.h"
#include "platform/db/SortOrder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableName.h"

#include <sqlite3.h>

#include <algorithm>

namespace db
{

namespace
{

bool sameNameIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

} // namespace

void Recordset::bind(Connection& connection)
{
    m_connection = &connection;
}

bool Recordset::open(const std::string& sql, const std::vector<Value>& params)
{
    close();
    if (!m_connection || !m_connection->isOpen())
        return fail("recordset is not bound to an open connection");
    detail::Statement statement;
    std::string error;
    if (!statement.prepare(m_connection->handle(), sql, params, error))
        return fail(error);
    if (!statement.isReadOnly())
        return fail("a recordset opens queries only");
    const int columns = statement.columnCount();
    for (int i = 0; i < columns; ++i)
        m_columns.push_back(statement.columnName(i));
    int rc = statement.step();
    for (; rc == SQLITE_ROW; rc = statement.step()) {
        std::vector<Value> row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i)
            row.push_back(statement.column(i));
        m_rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        const std::string reason = detail::errorText(m_connection->handle());
        close();
        return fail(reason);
    }
    m_lastError.clear();
    return true;
}

bool Recordset::openTableSorted(const std::string& table, const std::string& order)
{
    const auto identifier = tableIdentifier(table);
    if (!identifier) {
        close();
        return fail("invalid table name: " + table);
    }
    const auto orderBy = detail::sortOrderClause(order);
    if (!orderBy) {
        close();
        return fail("invalid sort order: " + order);
    }
    return open("SELECT * FROM " + *identifier + " ORDER BY " + *orderBy);
}

void Recordset::moveNext()
{
    if (m_current < m_rows.size())
        ++m_current;
}

std::string Recordset::text(const std::string& column) const
{
    return text(columnIndex(column));
}

std::string Recordset::text(int column) const
{
    const Value* v = cell(column);
    return v ? valueText(*v) : std::string();
}

std::string Recordset::takeText(const std::string& column)
{
    Value* v = cell(columnIndex(column));
    if (!v)
        return {};
    if (auto* s = std::get_if<std::string>(v)) {
        std::string taken = std::move(*s);
        *v = std::monostate{};
        return taken;
    }
    return valueText(*v);
}

long long Recordset::integer(const std::string& column) const
{
    return integer(columnIndex(column));
}

long long Recordset::integer(int column) const
{
    const Value* v = cell(column);
    return v ? valueInteger(*v) : 0;
}

bool Recordset::isNull(const std::string& column) const
{
    return isNull(columnIndex(column));
}

bool Recordset::isNull(int column) const
{
    const Value* v = cell(column);
    return !v || std::holds_alternative<std::monostate>(*v);
}

Value Recordset::value(int column) const
{
    const Value* v = cell(column);
    return v ? *v : Value{};
}

std::string Recordset::columnName(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    return m_columns[static_cast<std::size_t>(column)];
}

void Recordset::close()
{
    m_columns.clear();
    m_rows.clear();
    m_current = 0;
}

int Recordset::columnIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (sameNameIgnoringAsciiCase(m_columns[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

Value* Recordset::cell(int column)
{
    return const_cast<Value*>(static_cast<const Recordset*>(this)->cell(column));
}

const Value* Recordset::cell(int column) const
{
    if (eof() || column < 0 || column >= columnCount())
        return nullptr;
    return &m_rows[m_current][static_cast<std::size_t>(column)];
}

bool Recordset::fail(const std::string& message)
{
    m_lastError = message;
    return false;
}

} // namespace db
