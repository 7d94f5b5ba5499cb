#pragma once

namespace db
{

class Connection;

// Begins a transaction on construction and rolls it back on destruction
// unless commit() succeeded. The connection must outlive it.
class Transaction
{
  public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // True when the transaction was begun; the connection's lastError() says
    // why not.
    bool ok() const { return m_begun; }

    // Commits; false when not begun, already ended or the commit failed (the
    // changes are then rolled back by the destructor).
    bool commit();

  private:
    Connection& m_connection;
    bool m_begun = false;
    bool m_ended = false;
};

} // namespace db
