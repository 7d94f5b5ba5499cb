#pragma once

#include "platform/db/Value.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace db::detail
{
class Statement;
}

namespace db
{

// A connection to one existing SQLite database file. Failures are reported
// by return values; the text of the last one is kept in lastError().
class Connection
{
  public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;

    // Opens the existing database file `path`; never creates one. Closes an
    // open database first. Fails for a missing file, a file that is not a
    // SQLite database (also an empty or truncated one) and a file that cannot
    // be read. Sets a busy timeout so several connections share the file.
    bool open(const std::string& path);

    // Closes the database; harmless when none is open.
    void close();

    bool isOpen() const { return m_handle != nullptr; }

    // Path of the open database as given to open(); empty when closed.
    const std::string& path() const { return m_path; }

    // Runs exactly one statement; its `?` placeholders take `params` in order
    // (their number must match). Refuses a text with a second statement.
    // Rows a query returns are discarded.
    bool execute(const std::string& sql, const std::vector<Value>& params = {});

    // Row id of the last inserted row, and rows changed by the last statement.
    long long lastInsertRowId() const;
    int changes() const;

    // Gives back the memory of the pages cached by reads so far; later
    // reads fetch them from the file again.
    void releaseCache();

    // Transaction control. begin() takes the write lock at once, so a second
    // writer waits (busy timeout) instead of failing midway.
    bool begin();
    bool commit();
    bool rollback();

    // True while a transaction begun on this connection is open.
    bool inTransaction() const;

    // Text of the last failure; empty after a success.
    const std::string& lastError() const { return m_lastError; }

    // The raw handle, for the rest of this layer; null when closed.
    sqlite3* handle() const { return m_handle; }

  private:
    friend class Transaction;

    bool fail(const std::string& message);
    bool checkDatabaseFile();

    // The last statement run, kept prepared: loops that run one statement
    // with other values skip compiling it again.
    std::unique_ptr<detail::Statement> m_cached;
    std::string m_cachedSql;
    sqlite3* m_handle = nullptr;
    std::string m_path;
    std::string m_lastError;
};

} // namespace db
