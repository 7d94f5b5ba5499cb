/*
 * Tests db::readRows, which runs one query on a db::Connection and passes each result row to a
 * callback as a db::RowView. init reopens a fresh database in the temporary directory before every
 * test, so rows inserted by one test never reach another. The value test runs the same SELECT
 * through a db::Recordset and compares the accessors one by one. The other tests check row order
 * and parameter binding, and check that statements readRows refuses, or a closed connection,
 * return false with an error and never call the callback.
 */
#include "DbTestSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowStream.h"

#include <QObject>
#include <QTest>

using dbtest::bytes;

class RowStreamTest : public QObject
{
    Q_OBJECT

  private:
    QTemporaryDir m_dir;
    db::Connection m_connection;

    // Collects column 0 of every row as an integer. A failed read returns the single value -1, so
    // a failure can never pass for the empty list an empty result gives.
    QList<long long> bhOf(const std::string& sql, const std::vector<db::Value>& params = {})
    {
        QList<long long> values;
        const bool ok = db::readRows(m_connection, sql, params,
                                     [&](const db::RowView& row) { values << row.integer(0); });
        return ok ? values : QList<long long>{-1};
    }

  private Q_SLOTS:
    // Runs before each test function, so every test starts from the same fresh database.
    void init() { dbtest::reopenFresh(m_dir, m_connection); }

    // Every value reads as a recordset reads it.
    void readsValuesAsRecordset_data()
    {
        QTest::addColumn<QByteArray>("expression");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<bool>("emptyText");
        QTest::newRow("NULL") << QByteArray("NULL") << false << false;
        QTest::newRow("integer") << QByteArray("-32768") << true << false;
        QTest::newRow("real") << QByteArray("-2.7") << false << false;
        QTest::newRow("whole real") << QByteArray("3.0") << false << false;
        QTest::newRow("leading digits") << QByteArray("'  -7x'") << false << false;
        QTest::newRow("Chinese text") << QByteArray("'张三'") << false << false;
        // Only '' counts as empty text: NULL and the empty blob x'' both give false.
        QTest::newRow("empty text") << QByteArray("''") << false << true;
        QTest::newRow("empty blob") << QByteArray("x''") << false << false;
        QTest::newRow("huge text number") << QByteArray("'99999999999999999999'") << false << false;
    }
    void readsValuesAsRecordset()
    {
        QFETCH(QByteArray, expression);
        QFETCH(bool, integer);
        QFETCH(bool, emptyText);
        // The constant 'x' fills column 0, so the value under test is always column 1.
        const std::string sql = "SELECT 'x', " + expression.toStdString();
        db::Recordset rs;
        rs.bind(m_connection);
        QVERIFY(rs.open(sql));
        int rows = 0;
        QVERIFY(db::readRows(m_connection, sql, {}, [&](const db::RowView& row) {
            ++rows;
            QCOMPARE(bytes(row.text(1)), bytes(rs.text(1)));
            QCOMPARE(row.integer(1), rs.integer(1));
            QCOMPARE(row.isNull(1), rs.isNull(1));
            // isInteger is compared with the expected flag, not with the recordset: -32768 gives
            // true but the whole real 3.0 gives false.
            QCOMPARE(row.isInteger(1), integer);
            QCOMPARE(row.isEmptyText(1), emptyText);
        }));
        QCOMPARE(rows, 1);
    }

    void handsEveryRowInOrder()
    {
        // Rows go in as 5, 3, 9, 1, so only ORDER BY can give the expected order. fbh gets bh % 2,
        // for example 9 gives 1.
        for (int bh : {5, 3, 9, 1})
            QVERIFY(m_connection.execute("INSERT INTO 卷零一 (bh, mz, fbh) VALUES (?, '某', ?)",
                                         {db::Value(static_cast<long long>(bh)),
                                          db::Value(static_cast<long long>(bh % 2))}));
        QCOMPARE(bhOf("SELECT bh FROM 卷零一 ORDER BY bh DESC"), (QList<long long>{9, 5, 3, 1}));
        // The parameter binds 3, so only bh 5 and 9 pass the filter.
        QCOMPARE(bhOf("SELECT bh FROM 卷零一 WHERE bh > ? ORDER BY bh", {db::Value(3LL)}),
                 (QList<long long>{5, 9}));
        // No matching rows is still a success: an empty list, not {-1}.
        QCOMPARE(bhOf("SELECT bh FROM 卷零一 WHERE bh > 100"), QList<long long>{});
    }

    void refusesWhatIsNoQuery_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::newRow("insert") << QByteArray("INSERT INTO 卷零一 (bh, mz) VALUES (7, '某')");
        QTest::newRow("two statements") << QByteArray("SELECT 1; SELECT 2");
        QTest::newRow("unknown table") << QByteArray("SELECT bh FROM 卷九九");
        QTest::newRow("parameter without value") << QByteArray("SELECT bh FROM 卷零一 WHERE bh=?");
    }
    void refusesWhatIsNoQuery()
    {
        QFETCH(QByteArray, sql);
        std::string error;
        int rows = 0;
        QVERIFY(!db::readRows(
            m_connection, sql.toStdString(), {}, [&](const db::RowView&) { ++rows; }, &error));
        QVERIFY(!error.empty());
        QCOMPARE(rows, 0);
        // The table must still be empty, which shows the refused INSERT row did not run its
        // statement before readRows failed.
        QCOMPARE(bhOf("SELECT count(*) FROM 卷零一"), QList<long long>{0});
    }

    void closedConnectionFails()
    {
        m_connection.close();
        std::string error;
        QVERIFY(!db::readRows(
            m_connection, "SELECT 1", {}, [](const db::RowView&) {}, &error));
        QVERIFY(!error.empty());
    }
};

QTEST_MAIN(RowStreamTest)
#include "RowStreamTest.moc"
