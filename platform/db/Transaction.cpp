/*
 * Ties a transaction to a scope: the constructor begins it, commit() marks it ended only when the
 * connection commits, and the destructor otherwise rolls back.
 */
#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"

#include <string>
#include <utility>

namespace db
{

Transaction::Transaction(Connection& connection)
    : m_connection(connection), m_begun(connection.begin())
{
}

Transaction::~Transaction()
{
    // The rollback is skipped when the connection is no longer in a transaction.
    if (m_begun && !m_ended && m_connection.inTransaction()) {
        // Keep the error of the statement that failed, not the rollback's.
        std::string error = m_connection.lastError();
        m_connection.rollback();
        if (!error.empty())
            m_connection.m_lastError = std::move(error);
    }
}

bool Transaction::commit()
{
    if (!m_begun || m_ended)
        return false;
    if (!m_connection.commit())
        return false;
    m_ended = true;
    return true;
}

} // namespace db
