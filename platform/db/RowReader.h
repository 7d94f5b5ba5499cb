#pragma once

#include "platform/db/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db::detail
{
class Statement;
}

namespace db
{

class Connection;

// One read-only query stepped forward row by row; only the current row is
// held, so long results cost no memory. Values read as a Recordset reads
// them: NULL gives "" or 0, numbers their text, texts their leading integer.
class RowReader
{
  public:
    RowReader();
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Runs the query (`?` placeholders take `params`) on `connection`, which
    // must stay open while rows are read. False, with lastError(), when the
    // connection is closed or the statement is refused or fails.
    bool open(Connection& connection, const std::string& sql,
              const std::vector<Value>& params = {});

    // Moves to the next row, the first after open(); false at the end of the
    // result or on a failure (lastError() then tells).
    bool next();

    long long integer(int column) const;
    bool isNull(int column) const;
    // Valid until the next call on this reader.
    std::string_view text(int column) const;

    const std::string& lastError() const { return m_lastError; }

  private:
    int typeOf(int column) const; // SQLITE_NULL off a row or out of range
    bool fail(const std::string& message);

    Connection* m_connection = nullptr;
    std::unique_ptr<detail::Statement> m_statement; // null unless a query is open
    bool m_onRow = false;
    int m_columns = 0;
    mutable std::string m_converted; // text of a number
    std::string m_lastError;
};

} // namespace db
