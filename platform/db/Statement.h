#pragma once

#include "platform/db/Value.h"

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db::detail
{

// The last error of `handle` as the user is told it: in Chinese for what
// lies outside the program (a full disk, a read-only or damaged file, another
// program's lock), else SQLite's own text.
std::string errorText(sqlite3* handle);

// One prepared statement, finalised on destruction.
class Statement
{
  public:
    Statement() = default;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Prepares exactly one statement of `sql` on `handle` and binds `params`
    // to its `?` placeholders in order. Fails (error text in `error`) when
    // the text is empty, holds a second statement, does not compile, or the
    // number of values differs from the number of placeholders.
    bool prepare(sqlite3* handle, const std::string& sql, const std::vector<Value>& params,
                 std::string& error);

    // Makes a prepared statement ready to run again with other values.
    bool rebind(const std::vector<Value>& params, std::string& error);

    // Ends a run, releasing what the statement holds; it stays prepared.
    void reset();

    // Runs one step: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();

    // Value of column `index` of the current row.
    Value column(int index) const;

    int columnCount() const;
    std::string columnName(int index) const;
    bool isReadOnly() const;
    sqlite3_stmt* get() const { return m_stmt; }

  private:
    bool bindAll(const std::vector<Value>& params, std::string& error);

    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace db::detail
