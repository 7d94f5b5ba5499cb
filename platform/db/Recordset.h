#pragma once

#include "platform/db/Value.h"

#include <string>
#include <vector>

namespace db
{

class Connection;

// The whole result of one query, read into memory when opened, with a cursor.
// Reads never fail: past the end, on an empty result, for an unknown column
// or a NULL value they give "" or 0.
class Recordset
{
  public:
    // Attaches the recordset to `connection`, which must stay alive and in
    // place while open() runs. The result, once read, does not need it.
    void bind(Connection& connection);

    // Runs one query (read-only statement; `?` placeholders take `params`)
    // and keeps all its rows; the cursor stands on the first row. Drops any
    // previous result first. False, with lastError(), when not bound, the
    // connection is closed, or the statement is refused or fails.
    bool open(const std::string& sql, const std::vector<Value>& params = {});

    // The whole table in the given order. `table` must pass isValidTableName;
    // `order` is one or more comma-separated terms "column [asc|desc]" with
    // column names of a-z and "_" only (such as "bh asc" or "sdh, bh desc").
    bool openTableSorted(const std::string& table, const std::string& order);

    // Number of rows of the open result (0 when none is open).
    int recordCount() const { return static_cast<int>(m_rows.size()); }

    void moveFirst() { m_current = 0; }
    void moveNext();
    bool eof() const { return m_current >= m_rows.size(); }

    // Values of the current row by column name (first match, ASCII case
    // ignored) or 0-based column number.
    std::string text(const std::string& column) const;
    std::string text(int column) const;
    long long integer(const std::string& column) const;
    long long integer(int column) const;
    bool isNull(const std::string& column) const;
    bool isNull(int column) const;
    Value value(int column) const;
    // As text(), the text moved out of the row: the row reads NULL there
    // afterwards. For a result read once, without copying its long texts.
    std::string takeText(const std::string& column);

    int columnCount() const { return static_cast<int>(m_columns.size()); }
    // Name of column `column`; "" when out of range.
    std::string columnName(int column) const;
    // Number of the column named `name` (first match, ASCII case ignored);
    // -1 when there is none.
    int columnIndex(const std::string& name) const;

    // Drops the result; the binding stays.
    void close();

    // Text of the last failure; empty after a success.
    const std::string& lastError() const { return m_lastError; }

  private:
    const Value* cell(int column) const;
    Value* cell(int column);
    bool fail(const std::string& message);

    Connection* m_connection = nullptr;
    std::vector<std::string> m_columns;
    std::vector<std::vector<Value>> m_rows;
    std::size_t m_current = 0;
    std::string m_lastError;
};

} // namespace db
