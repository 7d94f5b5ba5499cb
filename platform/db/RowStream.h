#pragma once

#include "platform/db/Value.h"

#include <functional>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace db
{

class Connection;

// The current row of a query that is being read. Values read as those of a
// Recordset do (NULL gives "" or 0); valid only while the row is handed over.
class RowView
{
  public:
    explicit RowView(sqlite3_stmt* stmt) : m_stmt(stmt) {}

    std::string text(int column) const;
    long long integer(int column) const;
    bool isNull(int column) const;
    // Stored as a whole number.
    bool isInteger(int column) const;
    // An empty text (not NULL, not a number).
    bool isEmptyText(int column) const;

  private:
    sqlite3_stmt* m_stmt;
};

// Runs one query (read-only statement; `?` placeholders take `params`) and
// hands each row to `row` as it is read, keeping none of them. False, with
// the reason in `error` when given, when the connection is closed or the
// statement is refused or fails.
bool readRows(Connection& connection, const std::string& sql, const std::vector<Value>& params,
              const std::function<void(const RowView&)>& row, std::string* error = nullptr);

} // namespace db
