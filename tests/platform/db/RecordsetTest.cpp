/*
 * Exercises db::Recordset, which takes a whole query result and moves a cursor over it, and
 * db::RowReader, which steps a query row by row, along with db::compareValues and db::valueText.
 * Before each test, init() rebuilds test.db through dbtest::reopenFresh on the shared m_connection
 * and binds a fresh m_rs to it, so 卷目录 and 卷零一 start empty. fillVolume() adds three known rows,
 * and bhColumn() walks m_rs from the first row to collect bh values. The tests check that reads
 * past the end, unknown columns and failed opens give empty text, 0 and NULL. They also check that
 * only a single read-only statement is accepted.
 */
#include "DbTestSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowReader.h"

#include <QObject>
#include <algorithm>
#include <QTest>

using dbtest::bytes;

class RecordsetTest : public QObject
{
    Q_OBJECT

  private:
    QTemporaryDir m_dir;
    // One connection serves all tests; reopenFresh closes it before replacing the file and opens
    // it again.
    db::Connection m_connection;
    db::Recordset m_rs;

    // Volume rows (bh, mz, sdh): 1 目录甲 2, 2 目录乙 1, 3 张三 NULL.
    void fillVolume()
    {
        QVERIFY(m_connection.execute(
            "INSERT INTO 卷零一 (bh, mz, fbh, sdh) VALUES (1, '目录甲', 0, 2)"));
        QVERIFY(m_connection.execute(
            "INSERT INTO 卷零一 (bh, mz, fbh, sdh) VALUES (2, '目录乙', 0, 1)"));
        QVERIFY(m_connection.execute("INSERT INTO 卷零一 (bh, mz, fbh) VALUES (3, '张三', 1)"));
    }

    // Moves to the first row and then steps once per record, so m_rs ends at eof, which
    // cursorWalksAndReturns relies on.
    QList<long long> bhColumn()
    {
        QList<long long> values;
        m_rs.moveFirst();
        for (int i = 1; i <= m_rs.recordCount(); ++i, m_rs.moveNext())
            values << m_rs.integer("bh");
        return values;
    }

  private Q_SLOTS:
    void init()
    {
        dbtest::reopenFresh(m_dir, m_connection);
        // A new Recordset drops any result left by the previous test before it is bound again.
        m_rs = db::Recordset();
        m_rs.bind(m_connection);
    }

    void readsValuesByNameAndNumber_data()
    {
        QTest::addColumn<QByteArray>("expression");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qlonglong>("integer");
        QTest::addColumn<bool>("null");
        // integer() cuts reals toward zero, so 2.5 gives 2 and -2.7 gives -2. For text it reads
        // the leading digits after blanks and a sign, so '  -7x' gives -7. Text with no digits
        // gives 0, and a digit text too big for 64 bits gives 9223372036854775807. The whole real
        // 3.0 reads as the text "3", and NULL reads as "" and 0.
        QTest::newRow("NULL") << QByteArray("NULL") << QByteArray("") << 0LL << true;
        QTest::newRow("integer") << QByteArray("12") << QByteArray("12") << 12LL << false;
        QTest::newRow("negative") << QByteArray("-32768") << QByteArray("-32768") << -32768LL
                                  << false;
        QTest::newRow("real") << QByteArray("2.5") << QByteArray("2.5") << 2LL << false;
        QTest::newRow("whole real") << QByteArray("3.0") << QByteArray("3") << 3LL << false;
        QTest::newRow("negative real") << QByteArray("-2.7") << QByteArray("-2.7") << -2LL << false;
        QTest::newRow("digit text") << QByteArray("'42'") << QByteArray("42") << 42LL << false;
        QTest::newRow("leading digits")
            << QByteArray("'12abc'") << QByteArray("12abc") << 12LL << false;
        QTest::newRow("blanks and sign")
            << QByteArray("'  -7x'") << QByteArray("  -7x") << -7LL << false;
        QTest::newRow("decimal text") << QByteArray("'3.9'") << QByteArray("3.9") << 3LL << false;
        QTest::newRow("Chinese text") << QByteArray("'张三'") << QByteArray("张三") << 0LL << false;
        QTest::newRow("empty text") << QByteArray("''") << QByteArray("") << 0LL << false;
        QTest::newRow("huge text number")
            << QByteArray("'99999999999999999999'") << QByteArray("99999999999999999999")
            << 9223372036854775807LL << false;
    }

    void readsValuesByNameAndNumber()
    {
        QFETCH(QByteArray, expression);
        QFETCH(QByteArray, text);
        QFETCH(qlonglong, integer);
        QFETCH(bool, null);
        // Column 0 is a fixed text, so the value under test is column 1, named v, and both name
        // and number must give it.
        QVERIFY(m_rs.open("SELECT 'x' AS first, " + expression.toStdString() + " AS v"));
        QCOMPARE(m_rs.recordCount(), 1);
        QCOMPARE(m_rs.columnCount(), 2);
        QCOMPARE(bytes(m_rs.columnName(1)), QByteArray("v"));
        QCOMPARE(bytes(m_rs.text("v")), text);
        QCOMPARE(bytes(m_rs.text(1)), text);
        QCOMPARE(m_rs.integer("v"), integer);
        QCOMPARE(m_rs.integer(1), integer);
        QCOMPARE(m_rs.isNull("v"), null);
        QCOMPARE(m_rs.isNull(1), null);
        // A reader stepping the same query reads the same values.
        db::RowReader reader;
        QVERIFY(reader.open(m_connection,
                            "SELECT 'x' AS first, " + expression.toStdString() + " AS v"));
        QVERIFY(reader.next());
        // RowReader uses the same 0-based column numbers.
        QCOMPARE(bytes(std::string(reader.text(1))), text);
        QCOMPARE(reader.integer(1), integer);
        QCOMPARE(reader.isNull(1), null);
        // Column 2 does not exist and -1 is out of range; both read as empty text and 0.
        QCOMPARE(bytes(std::string(reader.text(2))), QByteArray(""));
        QCOMPARE(reader.integer(-1), 0LL);
        // After the single row, next() is false with no error, and every column then reads as
        // NULL.
        QVERIFY(!reader.next());
        QVERIFY(reader.lastError().empty());
        QVERIFY(reader.isNull(1)); // past the end
    }

    void readerStepsRowsAndStopsOnFailure()
    {
        fillVolume();
        db::RowReader reader;
        // A reader that was never opened has no rows.
        QVERIFY(!reader.next()); // nothing open
        QVERIFY(
            reader.open(m_connection, "SELECT bh, mz FROM 卷零一 WHERE bh > ? ORDER BY bh", {1LL}));
        QList<long long> bhs;
        while (reader.next())
            bhs << reader.integer(0);
        QCOMPARE(bhs, (QList<long long>{2, 3}));
        QVERIFY(reader.lastError().empty());
        // A failure while stepping ends the rows and is told.
        QVERIFY(reader.open(m_connection,
                            "SELECT bh, abs(CASE WHEN bh = 2 THEN -9223372036854775807 - 1 "
                            "ELSE bh END) FROM 卷零一 ORDER BY bh"));
        QVERIFY(reader.next());
        QVERIFY(!reader.next());
        QVERIFY(!reader.lastError().empty());
        QVERIFY(!reader.next());
        // An unknown table fails at open, and the reader has no rows.
        QVERIFY(!reader.open(m_connection, "SELECT * FROM nosuch"));
        QVERIFY(!reader.next());
        db::Connection closed;
        // A reader opened on a closed connection fails and reports why.
        QVERIFY(!reader.open(closed, "SELECT 1"));
        QVERIFY(!reader.lastError().empty());
    }

    void columnNamesIgnoreAsciiCase()
    {
        fillVolume();
        QVERIFY(m_rs.open("SELECT bh, mz FROM 卷零一 WHERE bh = 3"));
        // "MZ" and "Bh" find mz and bh because the lookup ignores ASCII case.
        QCOMPARE(bytes(m_rs.text("MZ")), QByteArray("张三"));
        QCOMPARE(m_rs.integer("Bh"), 3LL);
    }

    void missingValuesReadEmpty_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("moves");
        QTest::addColumn<QByteArray>("column");
        QTest::addColumn<int>("number");
        // Each row gives a query, its expected row count, how many moves to make before reading,
        // and a column name and number that must all read as empty, 0 and NULL. Max over an empty
        // table gives one row holding NULL. An empty result has no current row. Five moves go past
        // three rows. Number 1 is past the single column, and an empty name goes with number -1.
        QTest::newRow("max of empty table")
            << QByteArray("SELECT max(bh) FROM 卷目录") << 1 << 0 << QByteArray("max(bh)") << 0;
        QTest::newRow("empty result")
            << QByteArray("SELECT * FROM 卷目录") << 0 << 0 << QByteArray("bh") << 0;
        QTest::newRow("past the end")
            << QByteArray("SELECT bh FROM 卷零一") << 3 << 5 << QByteArray("bh") << 0;
        QTest::newRow("unknown column")
            << QByteArray("SELECT bh FROM 卷零一") << 3 << 0 << QByteArray("nosuch") << 1;
        QTest::newRow("negative column")
            << QByteArray("SELECT bh FROM 卷零一") << 3 << 0 << QByteArray("") << -1;
    }

    void missingValuesReadEmpty()
    {
        QFETCH(QByteArray, sql);
        QFETCH(int, rows);
        QFETCH(int, moves);
        QFETCH(QByteArray, column);
        QFETCH(int, number);
        // Only 卷零一 is filled, so 卷目录 stays empty for the first two rows.
        fillVolume();
        QVERIFY(m_rs.open(sql.toStdString()));
        QCOMPARE(m_rs.recordCount(), rows);
        for (int i = 0; i < moves; ++i)
            m_rs.moveNext();
        QCOMPARE(bytes(m_rs.text(column.toStdString())), QByteArray(""));
        QCOMPARE(m_rs.integer(column.toStdString()), 0LL);
        QCOMPARE(bytes(m_rs.text(number)), QByteArray(""));
        QCOMPARE(m_rs.integer(number), 0LL);
        QVERIFY(m_rs.isNull(number));
    }

    // Values of every kind, sorted by compareValues, come in the order
    // SQLite's ORDER BY gives them: NULL, numbers by value whether integer
    // or real, then texts byte by byte.
    void valuesCompareAsSqliteOrdersThem()
    {
        // The column has no declared type, so each value keeps the kind it was inserted with.
        QVERIFY(m_connection.execute("CREATE TABLE 值 (v)"));
        // The list holds two NULLs, equal integers and reals (3 and 3.0, -1 and -1.0), values near
        // 2^63 where an integer and a real differ, mixed case, characters outside ASCII, and an
        // empty text.
        for (const char* v :
             {"NULL", "3", "2.5", "-1", "-1.0", "9223372036854775807", "9223372036854775806",
              "9.2233720368547758e18", "-9223372036854775808", "1e300", "0", "'10'", "'9'",
              "'abc'", "'Abc'", "'张'", "'𠀋'", "''", "'ab'", "NULL", "3.0"})
            QVERIFY(m_connection.execute(std::string("INSERT INTO 值 (v) VALUES (") + v + ")"));
        QVERIFY(m_rs.open("SELECT v FROM 值 ORDER BY v"));
        std::vector<db::Value> sqlite, ours;
        for (; !m_rs.eof(); m_rs.moveNext())
            sqlite.push_back(m_rs.value(0));
        // Reading in reverse insertion order gives the sort below a different starting order than
        // ORDER BY.
        QVERIFY(m_rs.open("SELECT v FROM 值 ORDER BY rowid DESC"));
        for (; !m_rs.eof(); m_rs.moveNext())
            ours.push_back(m_rs.value(0));
        std::stable_sort(ours.begin(), ours.end(), [](const db::Value& a, const db::Value& b) {
            return db::compareValues(a, b) < 0;
        });
        QCOMPARE(ours.size(), sqlite.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // Comparing with compareValues instead of demanding the same element lets tied values
            // such as 3 and 3.0 sit in either order, while their texts must still match.
            QCOMPARE(db::compareValues(ours[i], sqlite[i]), 0);
            QCOMPARE(bytes(db::valueText(ours[i])), bytes(db::valueText(sqlite[i])));
            if (i > 0)
                QVERIFY(db::compareValues(ours[i - 1], ours[i]) <= 0);
        }
        QVERIFY(db::compareValues(db::Value(3LL), db::Value(3.0)) == 0);
        // The real is 2^63, one above the largest integer. Converting the integer to a double
        // would round it to that same real and wrongly make the two equal.
        QVERIFY(db::compareValues(db::Value(9223372036854775807LL),
                                  db::Value(9.2233720368547758e18)) < 0);
        // Texts compare byte by byte, so "b" comes after "ab" even though it is shorter.
        QVERIFY(db::compareValues(db::Value(std::string("b")), db::Value(std::string("ab"))) > 0);
    }

    // A taken text reads as text() did; the row holds NULL there afterwards,
    // other rows and columns keep theirs; numbers and NULL give their text.
    void takeTextMovesTheTextOut()
    {
        fillVolume();
        QVERIFY(m_rs.open("SELECT bh, mz, sdh FROM 卷零一 ORDER BY bh"));
        QCOMPARE(bytes(m_rs.takeText("mz")), QByteArray("目录甲"));
        // The taken column now reads as NULL, so taking it again gives "".
        QVERIFY(m_rs.isNull(1));
        QCOMPARE(bytes(m_rs.takeText("mz")), QByteArray(""));
        // Taking from the integer column gives its text and still leaves it readable as 1.
        QCOMPARE(bytes(m_rs.takeText("bh")), QByteArray("1"));
        QCOMPARE(m_rs.integer("bh"), 1LL);
        QCOMPARE(bytes(m_rs.takeText("无此列")), QByteArray(""));
        m_rs.moveNext();
        // Taking from the first row left the second row's mz untouched.
        QCOMPARE(bytes(m_rs.text("mz")), QByteArray("目录乙"));
        m_rs.moveNext();
        // Row 3 has a NULL sdh, which is taken as "".
        QCOMPARE(bytes(m_rs.takeText("sdh")), QByteArray(""));
        m_rs.moveNext();
        QVERIFY(m_rs.eof());
        // At eof there is no row to take from.
        QCOMPARE(bytes(m_rs.takeText("mz")), QByteArray(""));
    }

    void cursorWalksAndReturns()
    {
        fillVolume();
        QVERIFY(m_rs.open("SELECT bh, mz FROM 卷零一 ORDER BY bh"));
        QVERIFY(!m_rs.eof());
        // bhColumn leaves the cursor at eof, and moveFirst brings it back to row 1.
        QCOMPARE(bhColumn(), (QList<long long>{1, 2, 3}));
        QVERIFY(m_rs.eof());
        m_rs.moveFirst();
        QCOMPARE(bytes(m_rs.text(1)), QByteArray("目录甲"));
    }

    void reopenCountsTheNewResult()
    {
        fillVolume();
        QVERIFY(m_rs.open("SELECT * FROM 卷零一"));
        QCOMPARE(m_rs.recordCount(), 3);
        // Moving off the first row shows that the next open resets the cursor.
        m_rs.moveNext();
        QVERIFY(m_rs.open("SELECT * FROM 卷零一 WHERE fbh = ?", {0LL}));
        QCOMPARE(m_rs.recordCount(), 2);
        QCOMPARE(m_rs.integer("bh"), 1LL); // back on the first row
        QVERIFY(m_connection.execute("DELETE FROM 卷零一 WHERE bh = 1"));
        QCOMPARE(m_rs.recordCount(), 2); // a read result does not change
        QVERIFY(m_rs.open("SELECT * FROM 卷零一 WHERE fbh = ?", {0LL}));
        QCOMPARE(m_rs.recordCount(), 1);
        // A failed open drops the previous result, leaving no rows or columns; close does the
        // same.
        QVERIFY(!m_rs.open("SELECT * FROM nosuch"));
        QVERIFY(!m_rs.lastError().empty());
        QCOMPARE(m_rs.recordCount(), 0);
        QCOMPARE(m_rs.columnCount(), 0);
        m_rs.close();
        QCOMPARE(m_rs.recordCount(), 0);
    }

    void openRefusesChangesAndSecondStatements_data()
    {
        QTest::addColumn<QByteArray>("sql");
        // DELETE, UPDATE and DROP are refused, and so is a SELECT followed by a second statement.
        // Both Recordset and RowReader refuse them.
        QTest::newRow("delete") << QByteArray("DELETE FROM 卷零一");
        QTest::newRow("update") << QByteArray("UPDATE 卷零一 SET mz = 'x'");
        QTest::newRow("query then delete")
            << QByteArray("SELECT * FROM 卷零一; DELETE FROM 卷零一");
        QTest::newRow("drop") << QByteArray("DROP TABLE 卷零一");
    }

    void openRefusesChangesAndSecondStatements()
    {
        QFETCH(QByteArray, sql);
        fillVolume();
        QVERIFY(!m_rs.open(sql.toStdString()));
        QVERIFY(!m_rs.lastError().empty());
        db::RowReader reader;
        QVERIFY(!reader.open(m_connection, sql.toStdString()));
        QVERIFY(!reader.next());
        db::Recordset check;
        check.bind(m_connection);
        // Three rows remain and none has mz 'x', so no refused statement ran even in part.
        QVERIFY(check.open("SELECT count(*), sum(mz = 'x') FROM 卷零一"));
        QCOMPARE(check.integer(0), 3LL);
        QCOMPARE(check.integer(1), 0LL);
    }

    void openNeedsAnOpenConnection()
    {
        db::Recordset unbound;
        // A Recordset that was never bound fails with an error, and one bound to a closed
        // connection also fails.
        QVERIFY(!unbound.open("SELECT 1"));
        QVERIFY(!unbound.lastError().empty());
        db::Connection closed;
        unbound.bind(closed);
        QVERIFY(!unbound.open("SELECT 1"));
    }

    void openTableSortedAcceptsSimpleOrders_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QList<long long>>("bh");
        // An order is comma-separated lower-case column names, each with an optional asc or desc
        // in either case, with blanks allowed around the terms. In " fbh desc ,sdh ", fbh desc
        // puts bh 3 (fbh 1) first, then sdh ascending orders bh 2 (sdh 1) before bh 1 (sdh 2).
        QTest::newRow("bh asc") << QByteArray("bh asc") << QList<long long>{1, 2, 3};
        QTest::newRow("bh desc") << QByteArray("bh desc") << QList<long long>{3, 2, 1};
        QTest::newRow("upper keyword") << QByteArray("bh DESC") << QList<long long>{3, 2, 1};
        QTest::newRow("two terms") << QByteArray(" fbh desc ,sdh ") << QList<long long>{3, 2, 1};
        QTest::newRow("bare column") << QByteArray("mz") << QList<long long>{3, 2, 1};
    }

    void openTableSortedAcceptsSimpleOrders()
    {
        QFETCH(QByteArray, order);
        QFETCH(QList<long long>, bh);
        fillVolume();
        QVERIFY2(m_rs.openTableSorted("卷零一", order.toStdString()), m_rs.lastError().c_str());
        // Every one of the volume table's 13 columns comes back.
        QCOMPARE(m_rs.columnCount(), 13);
        QCOMPARE(bhColumn(), bh);
    }

    void openTableSortedRefusesAnythingElse_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("order");
        // Refused are empty orders, statement separators, comments, two directions, empty terms,
        // upper-case or quoted column names, numbers, COLLATE, subqueries and unknown columns.
        // Table names that are not an existing volume table, or that carry extra text, are refused
        // as well.
        QTest::newRow("empty order") << QByteArray("卷零一") << QByteArray("");
        QTest::newRow("statement in order")
            << QByteArray("卷零一") << QByteArray("bh; DROP TABLE 卷零一");
        QTest::newRow("comment in order") << QByteArray("卷零一") << QByteArray("bh -- x");
        QTest::newRow("two directions") << QByteArray("卷零一") << QByteArray("bh asc desc");
        QTest::newRow("empty term") << QByteArray("卷零一") << QByteArray("bh,");
        QTest::newRow("upper column") << QByteArray("卷零一") << QByteArray("BH");
        QTest::newRow("number") << QByteArray("卷零一") << QByteArray("1");
        QTest::newRow("collate") << QByteArray("卷零一") << QByteArray("mz collate nocase");
        QTest::newRow("subquery") << QByteArray("卷零一") << QByteArray("(select 1)");
        QTest::newRow("quoted column") << QByteArray("卷零一") << QByteArray("\"bh\"");
        QTest::newRow("unknown column") << QByteArray("卷零一") << QByteArray("nosuch asc");
        QTest::newRow("other table") << QByteArray("sqlite_master") << QByteArray("name");
        QTest::newRow("table with statement") << QByteArray("卷零一; drop") << QByteArray("bh");
        QTest::newRow("volume not there") << QByteArray("卷零二") << QByteArray("bh");
    }

    void openTableSortedRefusesAnythingElse()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, order);
        fillVolume();
        // An earlier successful open shows that a refused openTableSorted also drops the old
        // result, leaving a record count of 0.
        QVERIFY(m_rs.open("SELECT 1"));
        QVERIFY(!m_rs.openTableSorted(table.toStdString(), order.toStdString()));
        QVERIFY(!m_rs.lastError().empty());
        QCOMPARE(m_rs.recordCount(), 0);
        db::Recordset check;
        check.bind(m_connection);
        QVERIFY(check.open("SELECT count(*) FROM 卷零一"));
        // The volume table still holds all three rows.
        QCOMPARE(check.integer(0), 3LL);
    }
};

// Builds a main without a GUI application; the moc include serves the Q_OBJECT class declared in
// this file.
QTEST_GUILESS_MAIN(RecordsetTest)
#include "RecordsetTest.moc"
