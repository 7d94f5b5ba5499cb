/*
 * Exercises db::Connection, db::Transaction and db::createDatabase against real SQLite files in a
 * temporary folder. Before each test, init() rebuilds test.db as a genealogy database holding the
 * catalogue table 卷目录 and the volume table 卷零一, so no test sees rows left by another. The private
 * count() helper reads the first integer of a one-row query through a Recordset bound to the given
 * connection. This lets a check run either on the connection under test or on a second one opened
 * on the same file. Data-driven tests pair a _data slot that adds named rows with a test slot that
 * fetches the columns by name.
 */
#include "DbTestSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"

#include <QObject>
#include <QTest>
#include <cstdio>

using dbtest::bytes;
using dbtest::pathIn;

class ConnectionTest : public QObject
{
    Q_OBJECT

  private:
    QTemporaryDir m_dir;
    std::string m_db;

    // Returns -1 when the query cannot be opened, so a failed query shows up as a mismatch against
    // any expected count of zero or more.
    long long count(db::Connection& connection, const std::string& sql)
    {
        db::Recordset rs;
        rs.bind(connection);
        if (!rs.open(sql))
            return -1;
        // Column 0 of the current row, which right after open is the first row; for count(*) this
        // is the only value.
        return rs.integer(0);
    }

  private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_db = pathIn(m_dir, "test.db");
        // QTest runs every test on one object, so m_dir and the previous test's test.db are still
        // there; createDatabase refuses an existing path, so the old file must go first.
        QFile::remove(QString::fromStdString(m_db));
        dbtest::makeGenealogyDatabase(m_db);
    }

    void openRefusesWhatIsNotADatabase_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<int>("keepBytes");      // >= 0: cut a real database to this size
        // A null content with keepBytes -1 means no file is written at all; non-null content is
        // written as is, and a non-negative keepBytes means a real database is cut down to that
        // many bytes.
        QTest::newRow("missing file") << QByteArray() << -1;
        QTest::newRow("text file") << QByteArray("卷零一,张三\n不是数据库\n") << -1;
        QTest::newRow("empty file") << QByteArray("") << -1;
        QTest::newRow("header only") << QByteArray() << 50;
        QTest::newRow("cut mid-page") << QByteArray() << 6000;
        QTest::newRow("cut at page end") << QByteArray() << 8192;
    }

    void openRefusesWhatIsNotADatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, keepBytes);
        const std::string path = pathIn(m_dir, "other.db");
        QFile::remove(QString::fromStdString(path));
        // The database is grown by 200 rows of 500 characters, about 100000 bytes of text, so it
        // is longer than every cut length used. It is closed before its bytes are copied so that
        // its writes are already in the file.
        if (keepBytes >= 0) {
            db::Connection full;
            QVERIFY(full.open(m_db));
            QVERIFY(full.execute("CREATE TABLE big (x TEXT)"));
            for (int i = 0; i < 200; ++i)
                QVERIFY(full.execute("INSERT INTO big VALUES (?)", {std::string(500, 'x')}));
            full.close();
            dbtest::writeFile(path, dbtest::fileBytes(m_db).left(keepBytes));
        } else if (!content.isNull()) {
            dbtest::writeFile(path, content);
        }
        // The bytes are taken before open. For a missing file, fileBytes returns an empty array,
        // and the comparison further down then shows that open neither wrote to nor altered the
        // file.
        const QByteArray before = dbtest::fileBytes(path);

        db::Connection connection;
        QVERIFY(!connection.open(path));
        QVERIFY(!connection.isOpen());
        QVERIFY(!connection.lastError().empty());
        // A refused open leaves no path behind. For the missing-file row the file must still be
        // absent afterwards, so open must not create a new database.
        QVERIFY(connection.path().empty());
        QCOMPARE(QFile::exists(QString::fromStdString(path)), keepBytes >= 0 || !content.isNull());
        QCOMPARE(dbtest::fileBytes(path), before);
        // A connection that never opened refuses every statement.
        QVERIFY(!connection.execute("SELECT 1"));
    }

    void openRefusesFolder()
    {
        db::Connection connection;
        // A folder path is refused like any other non-database path.
        QVERIFY(!connection.open(m_dir.path().toStdString()));
        QVERIFY(!connection.lastError().empty());
    }

    // A file replaced under an open connection (another program compacted
    // it) refuses writes in Chinese, not in SQLite's English.
    void writeToAReplacedFileIsRefusedInChinese()
    {
        db::Connection connection;
        QVERIFY(connection.open(m_db));
        // A first successful write proves the connection was writable before the file under it is
        // swapped.
        QVERIFY(connection.execute("INSERT INTO 卷目录 (bh) VALUES (1)"));
        const std::string copy = pathIn(m_dir, "compacted.db");
        QFile::remove(QString::fromStdString(copy));
        QVERIFY(QFile::copy(QString::fromStdString(m_db), QString::fromStdString(copy)));
        // ::rename puts the copy in place of m_db while the connection still has the file it
        // opened, so the next write goes to a file that is no longer at that path.
        QCOMPARE(::rename(copy.c_str(), m_db.c_str()), 0);
        QVERIFY(!connection.execute("INSERT INTO 卷目录 (bh) VALUES (2)"));
        QCOMPARE(QString::fromStdString(connection.lastError()),
                 QStringLiteral("数据库文件只能读取（没有写入权限，或已被另一个程序压缩或替换）"));
    }

    void reopenClosesTheOldDatabase()
    {
        const std::string second = pathIn(m_dir, "second.db");
        QFile::remove(QString::fromStdString(second));
        // A null error pointer is accepted when the caller does not want the message.
        QVERIFY(db::createDatabase(second, nullptr));
        db::Connection connection;
        QVERIFY(connection.open(m_db));
        QVERIFY(connection.open(second));
        // Paths are compared as QByteArray so QCOMPARE works on Qt types.
        QCOMPARE(bytes(connection.path()), bytes(second));
        // The second database has no tables at all, so a count of 0 shows that the connection
        // moved off test.db.
        QCOMPARE(count(connection, "SELECT count(*) FROM sqlite_master"), 0LL);
        // A failed open after a successful one leaves the connection closed, not still on
        // second.db.
        QVERIFY(!connection.open(pathIn(m_dir, "missing.db")));
        QVERIFY(!connection.isOpen());
    }

    void executeRunsExactlyOneStatement_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("rowsAfter");
        // One statement may carry only blanks, semicolons and comments around it. A second real
        // statement makes the whole call fail with nothing run, not even the first insert, hence
        // rowsAfter 0. Empty or filler-only text is refused too.
        QTest::newRow("one") << QByteArray("INSERT INTO 卷目录 (bh) VALUES (1)") << true << 1;
        QTest::newRow("trailing semicolons")
            << QByteArray("INSERT INTO 卷目录 (bh) VALUES (1);; \n") << true << 1;
        QTest::newRow("trailing comments")
            << QByteArray("INSERT INTO 卷目录 (bh) VALUES (1); -- note\n/* more */ ;") << true << 1;
        QTest::newRow("leading filler")
            << QByteArray(" ; /* c */ INSERT INTO 卷目录 (bh) VALUES (1)") << true << 1;
        QTest::newRow("two inserts")
            << QByteArray("INSERT INTO 卷目录 (bh) VALUES (1); INSERT INTO 卷目录 (bh) VALUES (2)")
            << false << 0;
        QTest::newRow("insert then drop")
            << QByteArray("INSERT INTO 卷目录 (bh) VALUES (1); DROP TABLE 卷零一") << false << 0;
        QTest::newRow("second after comment")
            << QByteArray("INSERT INTO 卷目录 (bh) VALUES (1) /* x */ ; DELETE FROM 卷目录")
            << false << 0;
        QTest::newRow("empty") << QByteArray("") << false << 0;
        QTest::newRow("only filler") << QByteArray(" ;; -- nothing") << false << 0;
        QTest::newRow("syntax error") << QByteArray("INSERT INTO 卷目录 VALUE (1)") << false << 0;
    }

    void executeRunsExactlyOneStatement()
    {
        QFETCH(QByteArray, sql);
        QFETCH(bool, accepted);
        QFETCH(int, rowsAfter);
        db::Connection connection;
        QVERIFY(connection.open(m_db));
        QCOMPARE(connection.execute(sql.toStdString()), accepted);
        // lastError is empty exactly when the call succeeded.
        QCOMPARE(connection.lastError().empty(), accepted);
        QCOMPARE(count(connection, "SELECT count(*) FROM 卷目录"),
                 static_cast<long long>(rowsAfter));
        // 卷零一 must still exist, which shows the DROP in the insert-then-drop row never ran.
        QCOMPARE(count(connection, "SELECT count(*) FROM sqlite_master WHERE name = '卷零一'"),
                 1LL);
    }

    void executeRefusesWrongParameterCount_data()
    {
        QTest::addColumn<int>("values");
        QTest::newRow("too few") << 1;
        QTest::newRow("too many") << 3;
    }

    void executeRefusesWrongParameterCount()
    {
        QFETCH(int, values);
        db::Connection connection;
        QVERIFY(connection.open(m_db));
        // The statement has two placeholders, so one or three copies of the value 7 are both a
        // mismatch.
        std::vector<db::Value> params(static_cast<std::size_t>(values), db::Value{7LL});
        QVERIFY(!connection.execute("INSERT INTO 卷目录 (bh, sdh) VALUES (?, ?)", params));
        QVERIFY(!connection.lastError().empty());
        // The mismatch is caught before anything is inserted.
        QCOMPARE(count(connection, "SELECT count(*) FROM 卷目录"), 0LL);
    }

    void userTextsAreStoredLiterally_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Quotes, backslashes, comment dashes, statement separators and placeholder marks must all
        // arrive in the table byte for byte as bound values and never act as SQL.
        QTest::newRow("single quote") << QByteArray("O'Brien 张'三");
        QTest::newRow("double quote") << QByteArray("say \"hi\"");
        QTest::newRow("backslash") << QByteArray("a\\b\\'c");
        QTest::newRow("comment dashes") << QByteArray("张三 -- 李四");
        QTest::newRow("injection") << QByteArray("x'); DELETE FROM 卷零一; --");
        QTest::newRow("placeholder") << QByteArray("? ?1 :a");
        QTest::newRow("table name") << QByteArray("卷零一; drop table 卷目录");
    }

    void userTextsAreStoredLiterally()
    {
        QFETCH(QByteArray, text);
        db::Connection connection;
        QVERIFY(connection.open(m_db));
        // A kept row whose removal would show up in the row count below.
        QVERIFY(connection.execute("INSERT INTO 卷零一 (bh, mz) VALUES (1, '保留')"));
        QVERIFY2(connection.execute("INSERT INTO 卷零一 (bh, mz, js) VALUES (?, ?, ?)",
                                    {2LL, std::string("新"), text.toStdString()}),
                 connection.lastError().c_str());
        QVERIFY(
            connection.execute("UPDATE 卷零一 SET li = ? WHERE bh = ?", {text.toStdString(), 2LL}));
        // changes() counts the rows the last statement touched, here the single row with bh 2.
        QCOMPARE(connection.changes(), 1);
        db::Recordset rs;
        rs.bind(connection);
        QVERIFY(rs.open("SELECT js, li FROM 卷零一 WHERE bh = ?", {2LL}));
        QCOMPARE(bytes(rs.text("js")), text);
        QCOMPARE(bytes(rs.text("li")), text);
        // Two rows and two schema entries, the two tables, show that no DELETE or DROP written
        // inside the texts took effect.
        QCOMPARE(count(connection, "SELECT count(*) FROM 卷零一"), 2LL);
        QCOMPARE(count(connection, "SELECT count(*) FROM sqlite_master"), 2LL);
    }

    void reportsInsertedRowAndChanges()
    {
        db::Connection connection;
        QVERIFY(connection.open(m_db));
        QVERIFY(connection.execute("INSERT INTO 卷零一 (bh, mz) VALUES (?, ?)",
                                   {12LL, std::string("张三")}));
        // The test expects the inserted row id to equal the bh value given.
        QCOMPARE(connection.lastInsertRowId(), 12LL);
        QVERIFY(connection.execute("INSERT INTO 卷零一 (bh, mz) VALUES (13, '李四')"));
        QVERIFY(connection.execute("UPDATE 卷零一 SET zf = '1'"));
        // The UPDATE has no WHERE clause, so both rows 12 and 13 count.
        QCOMPARE(connection.changes(), 2);
        QVERIFY(connection.execute("DELETE FROM 卷零一 WHERE bh > 100"));
        // No row matches, and changes() drops to 0 instead of keeping the previous 2.
        QCOMPARE(connection.changes(), 0);
    }

    // The same SQL text runs again and again with fresh bound values. A failed run, whether from a
    // duplicate bh or a wrong value count, must not stop the next correct run from working.
    void repeatedStatementTakesNewValuesEachRun()
    {
        db::Connection connection;
        QVERIFY(connection.open(m_db));
        const std::string insert = "INSERT INTO 卷零一 (bh, mz, fz) VALUES (?, ?, ?)";
        QVERIFY(connection.execute(insert, {1LL, std::string("甲"), std::string("父")}));
        QVERIFY(connection.execute(insert, {2LL, std::string("乙"), db::Value()}));
        // bh 2 already exists, so the test expects this insert to be refused.
        QVERIFY(!connection.execute(insert, {2LL, std::string("重号"), db::Value()}));
        QVERIFY(!connection.lastError().empty());
        QVERIFY(!connection.execute(insert, {3LL, std::string("丙")})); // wrong count
        QVERIFY(connection.execute(insert, {3LL, std::string("丙"), db::Value()}));
        // Rows 2 and 3 were given a NULL fz, so the count is 2.
        QCOMPARE(count(connection, "SELECT count(*) FROM 卷零一 WHERE fz IS NULL"), 2LL);
        QCOMPARE(count(connection, "SELECT count(*) FROM 卷零一"), 3LL);
        // A statement kept prepared blocks neither a schema change nor closing.
        QVERIFY(connection.execute("DROP TABLE 卷零一"));
        // After the DROP, the kept insert has no table to write to.
        QVERIFY(!connection.execute(insert, {4LL, std::string("丁"), db::Value()}));
        connection.close();
        // Closing and reopening shows the DROP was written to the file.
        QVERIFY(connection.open(m_db));
        QCOMPARE(count(connection, "SELECT count(*) FROM sqlite_master WHERE name = '卷零一'"), 0LL);
    }

    void twoConnectionsShareOneFile()
    {
        db::Connection writer;
        db::Connection reader;
        QVERIFY(writer.open(m_db));
        QVERIFY(reader.open(m_db));
        // Within the writer's open transaction, its insert stays unseen by the reader until
        // commit.
        QVERIFY(writer.begin());
        QVERIFY(writer.execute("INSERT INTO 卷目录 (bh, mz) VALUES (1, '卷零一')"));
        QCOMPARE(count(reader, "SELECT count(*) FROM 卷目录"), 0LL);
        QVERIFY(writer.commit());
        QCOMPARE(count(reader, "SELECT count(*) FROM 卷目录"), 1LL);
        // Once the writer has committed, the reader can write too, and the writer then sees both
        // rows.
        QVERIFY(reader.execute("INSERT INTO 卷目录 (bh, mz) VALUES (2, '卷零二')"));
        QCOMPARE(count(writer, "SELECT count(*) FROM 卷目录"), 2LL);
    }

    void transactionRollsBackWhenAStatementFails()
    {
        db::Connection connection;
        QVERIFY(connection.open(m_db));
        {
            // The Transaction is scoped to this block and is never committed inside it.
            db::Transaction transaction(connection);
            QVERIFY(transaction.ok());
            QVERIFY(connection.execute("INSERT INTO 卷零一 (bh, mz) VALUES (1, '张三')"));
            // The second statement breaks a limit, so the change is abandoned.
            QVERIFY(!connection.execute(
                "INSERT INTO 卷零一 (bh, fz) VALUES (2, '一二三四五六七八九')"));
        }
        // The test expects the refusal message to name the CHECK constraint that the
        // nine-character fz value breaks.
        QVERIFY2(connection.lastError().find("CHECK") != std::string::npos,
                 connection.lastError().c_str());
        // After the block, no transaction is open. Neither this connection nor a freshly opened
        // one sees the first insert, so it was undone and not merely hidden.
        QVERIFY(!connection.inTransaction());
        QCOMPARE(count(connection, "SELECT count(*) FROM 卷零一"), 0LL);

        db::Connection other;
        QVERIFY(other.open(m_db));
        QCOMPARE(count(other, "SELECT count(*) FROM 卷零一"), 0LL);
    }

    void transactionKeepsCommittedChanges()
    {
        db::Connection connection;
        QVERIFY(connection.open(m_db));
        {
            db::Transaction transaction(connection);
            QVERIFY(transaction.ok());
            QVERIFY(connection.execute("INSERT INTO 卷零一 (bh, mz) VALUES (1, '张三')"));
            QVERIFY(connection.execute("INSERT INTO 卷零一 (bh, mz) VALUES (2, '李四')"));
            // The first commit succeeds; a second commit on the same Transaction returns false.
            QVERIFY(transaction.commit());
            QVERIFY(!transaction.commit());
        }
        connection.close();
        // Reopening shows the two committed rows were written to the file.
        QVERIFY(connection.open(m_db));
        QCOMPARE(count(connection, "SELECT count(*) FROM 卷零一"), 2LL);
    }

    void transactionOnClosedConnectionIsNotOk()
    {
        db::Connection connection;
        // A Transaction on a connection that never opened reports not ok, refuses commit and
        // leaves an error on the connection.
        db::Transaction transaction(connection);
        QVERIFY(!transaction.ok());
        QVERIFY(!transaction.commit());
        QVERIFY(!connection.lastError().empty());
    }

    void createDatabaseRefusesExistingOrUnreachablePath_data()
    {
        QTest::addColumn<QByteArray>("name");
        // The rows cover an existing database, an existing non-database file written by the test
        // itself, and a path inside a folder that does not exist.
        QTest::newRow("existing database") << QByteArray("test.db");
        QTest::newRow("existing text file") << QByteArray("notes.txt");
        QTest::newRow("missing folder") << QByteArray("nofolder/new.db");
    }

    void createDatabaseRefusesExistingOrUnreachablePath()
    {
        QFETCH(QByteArray, name);
        const std::string path = pathIn(m_dir, name.constData());
        if (name == "notes.txt")
            dbtest::writeFile(path, "张三");
        // For the missing-folder row, no file exists and before is empty; the later comparison
        // shows it stays that way.
        const QByteArray before = dbtest::fileBytes(path);
        std::string error;
        QVERIFY(!db::createDatabase(path, &error));
        QVERIFY(!error.empty());
        QCOMPARE(dbtest::fileBytes(path), before);
    }

    void createdDatabaseIsARealEmptyDatabase()
    {
        const std::string path = pathIn(m_dir, "new.db");
        QFile::remove(QString::fromStdString(path));
        std::string error;
        QVERIFY2(db::createDatabase(path, &error), error.c_str());
        // The 16 bytes include the zero byte that ends the SQLite header text, so this checks the
        // full header.
        QVERIFY(dbtest::fileBytes(path).startsWith(QByteArray("SQLite format 3", 16)));
        db::Connection connection;
        QVERIFY2(connection.open(path), connection.lastError().c_str());
        QCOMPARE(count(connection, "SELECT count(*) FROM sqlite_master"), 0LL);
    }

    void movedConnectionKeepsTheDatabase()
    {
        db::Connection first;
        QVERIFY(first.open(m_db));
        // The move constructor and the move assignment both hand over the open database and leave
        // the source closed; the count shows that the new owner can query.
        db::Connection second(std::move(first));
        QVERIFY(!first.isOpen());
        QVERIFY(second.isOpen());
        QCOMPARE(count(second, "SELECT count(*) FROM 卷目录"), 0LL);
        first = std::move(second);
        QVERIFY(first.isOpen());
        QVERIFY(!second.isOpen());
    }
};

// Builds a main without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(ConnectionTest)
#include "ConnectionTest.moc"
