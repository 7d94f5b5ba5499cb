#include "DbTestSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/db/TableName.h"

#include <QObject>
#include <QStringList>
#include <QTest>

using dbtest::bytes;
using namespace Qt::Literals::StringLiterals;

// Lets QTest data columns and QFETCH carry db::Value, which volumeLimits needs.
Q_DECLARE_METATYPE(db::Value)

class SchemaTest : public QObject
{
    Q_OBJECT

  private:
    QTemporaryDir m_dir;
    db::Connection m_connection;

    QStringList columnsOf(const char* table)
    {
        db::Recordset rs;
        rs.bind(m_connection);
        QStringList names;
        if (!rs.open(std::string("SELECT name FROM pragma_table_info('") + table + "')"))
            return names;
        // Reads recordCount rows and moves to the next record after each one. i only counts rows
        // and is never used as a column.
        for (int i = 1; i <= rs.recordCount(); ++i, rs.moveNext())
            names << QString::fromStdString(rs.text(0));
        return names;
    }

  private Q_SLOTS:
    void init()
    {
        dbtest::reopenFresh(m_dir, m_connection);
    }

    // Accepted names are 卷 followed by two of the numerals shown, plus 卷目录. One numeral or three,
    // other numeral glyphs, ASCII digits, quotes, trailing blanks, extra statements and system
    // tables are all refused.
    void tableNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("卷零一") << QByteArray("卷零一") << true;
        QTest::newRow("卷九九") << QByteArray("卷九九") << true;
        QTest::newRow("卷一十") << QByteArray("卷一十") << true;
        QTest::newRow("卷目录") << QByteArray("卷目录") << true;
        QTest::newRow("卷一") << QByteArray("卷一") << false;
        QTest::newRow("卷零一x") << QByteArray("卷零一x") << false;
        QTest::newRow("卷零一零") << QByteArray("卷零一零") << false;
        QTest::newRow("statement") << QByteArray("卷零一; drop") << false;
        QTest::newRow("表") << QByteArray("表") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("other numerals") << QByteArray("卷壹贰") << false;
        QTest::newRow("digits") << QByteArray("卷01") << false;
        QTest::newRow("quoted") << QByteArray("\"卷零一\"") << false;
        QTest::newRow("trailing blank") << QByteArray("卷目录 ") << false;
        // 卷零一 is 9 UTF-8 bytes, 3 per character, so left(8) cuts the last character in the middle
        // of its byte sequence.
        QTest::newRow("cut character") << QByteArray("卷零一").left(8) << false;
        QTest::newRow("sqlite_master") << QByteArray("sqlite_master") << false;
    }

    void tableNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, valid);
        QCOMPARE(db::isValidTableName(name.toStdString()), valid);
        const auto identifier = db::tableIdentifier(name.toStdString());
        QCOMPARE(identifier.has_value(), valid);
        // A valid name comes back wrapped in double quotes: 卷零一 becomes "卷零一".
        if (valid)
            QCOMPARE(bytes(*identifier), '"' + name + '"');
    }

    void tablesHaveTheirColumnsInOrder()
    {
        // The catalogue table has 5 columns and a volume table has 13. A table built by
        // volumeTableCreateSql for 卷九九 must match that 13.
        QCOMPARE(columnsOf("卷目录"), QStringList({u"bh"_s, u"mz"_s, u"sdh"_s, u"nx"_s, u"js"_s}));
        QCOMPARE(columnsOf("卷零一"),
                 QStringList({u"bh"_s, u"mz"_s, u"fbh"_s, u"zfbh"_s, u"sdh"_s, u"zhn"_s, u"ph"_s,
                              u"fz"_s, u"js"_s, u"zf"_s, u"li"_s, u"zz"_s, u"xc"_s}));
        QVERIFY2(m_connection.execute(db::volumeTableCreateSql("卷九九")),
                 m_connection.lastError().c_str());
        QCOMPARE(columnsOf("卷九九").size(), 13);
    }

    void volumeTableSqlRefusesOtherNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("catalogue") << QByteArray("卷目录");
        QTest::newRow("statement") << QByteArray("卷零一 (x); DROP TABLE 卷目录; --");
        QTest::newRow("plain word") << QByteArray("members");
    }

    void volumeTableSqlRefusesOtherNames()
    {
        QFETCH(QByteArray, name);
        const std::string sql = db::volumeTableCreateSql(name.toStdString());
        QVERIFY(sql.empty());
        // An empty statement must also fail to execute, so a refused name can never run as a
        // silent no-op.
        QVERIFY(!m_connection.execute(sql));
    }

    // fz allows 8 characters counted as characters, not bytes: 8 Chinese characters are 24 bytes
    // and still pass, while 9 ASCII letters fail. mz allows 50, zf 1 and ph 2; js has no limit up
    // to 100000. sdh and zfbh must lie in -32768..32767. fbh takes digit text but not a word or
    // 1.5, and NULL passes everywhere.
    void volumeLimits_data()
    {
        QTest::addColumn<QByteArray>("column");
        QTest::addColumn<db::Value>("value");
        QTest::addColumn<bool>("accepted");
        const auto text = [](const char* s) { return db::Value{std::string(s)}; };
        QTest::newRow("fz 8 characters") << QByteArray("fz") << text("张三长子一二三") << true;
        QTest::newRow("fz 8 Chinese characters")
            << QByteArray("fz") << text("一二三四五六七八") << true;
        QTest::newRow("fz 9 characters") << QByteArray("fz") << text("一二三四五六七八九") << false;
        QTest::newRow("fz 9 ASCII") << QByteArray("fz") << text("abcdefghi") << false;
        QTest::newRow("mz 50") << QByteArray("mz") << db::Value{std::string(50, 'a')} << true;
        QTest::newRow("mz 51") << QByteArray("mz") << db::Value{std::string(51, 'a')} << false;
        QTest::newRow("zf 1") << QByteArray("zf") << text("1") << true;
        QTest::newRow("zf 2") << QByteArray("zf") << text("10") << false;
        QTest::newRow("ph 2") << QByteArray("ph") << text("10") << true;
        QTest::newRow("js long") << QByteArray("js") << db::Value{std::string(100000, 'x')} << true;
        QTest::newRow("fbh NULL") << QByteArray("fbh") << db::Value{} << true;
        QTest::newRow("fz NULL") << QByteArray("fz") << db::Value{} << true;
        QTest::newRow("sdh 32767") << QByteArray("sdh") << db::Value{32767LL} << true;
        QTest::newRow("sdh -32768") << QByteArray("sdh") << db::Value{-32768LL} << true;
        QTest::newRow("sdh 32768") << QByteArray("sdh") << db::Value{32768LL} << false;
        QTest::newRow("zfbh -32769") << QByteArray("zfbh") << db::Value{-32769LL} << false;
        QTest::newRow("fbh digit text") << QByteArray("fbh") << text("12") << true;
        QTest::newRow("fbh word") << QByteArray("fbh") << text("abc") << false;
        QTest::newRow("fbh fraction") << QByteArray("fbh") << db::Value{1.5} << false;
    }

    void volumeLimits()
    {
        QFETCH(QByteArray, column);
        QFETCH(db::Value, value);
        QFETCH(bool, accepted);
        // The column name is spliced into the SQL and the value is bound as a parameter; bh is
        // always 1.
        const std::string sql =
            "INSERT INTO 卷零一 (bh, " + column.toStdString() + ") VALUES (1, ?)";
        QCOMPARE(m_connection.execute(sql, {value}), accepted);
        // A refusal must come from a CHECK constraint, which the error text shows, and not from
        // some other failure.
        if (!accepted)
            QVERIFY2(m_connection.lastError().find("CHECK") != std::string::npos,
                     m_connection.lastError().c_str());
        db::Recordset rs;
        rs.bind(m_connection);
        QVERIFY(rs.open("SELECT count(*) FROM 卷零一"));
        // The row count shows that a refused insert left no row behind.
        QCOMPARE(rs.integer(0), accepted ? 1LL : 0LL);
    }

    void keyLimits_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<qlonglong>("bh");
        QTest::addColumn<bool>("accepted");
        // bh is limited to 16 bits in both tables: 40000 and -32769 fail, 32767 passes.
        QTest::newRow("volume 40000") << QByteArray("卷零一") << 40000LL << false;
        QTest::newRow("volume 32767") << QByteArray("卷零一") << 32767LL << true;
        QTest::newRow("volume -32769") << QByteArray("卷零一") << -32769LL << false;
        QTest::newRow("catalogue 40000") << QByteArray("卷目录") << 40000LL << false;
        QTest::newRow("catalogue 99") << QByteArray("卷目录") << 99LL << true;
    }

    void keyLimits()
    {
        QFETCH(QByteArray, table);
        QFETCH(qlonglong, bh);
        QFETCH(bool, accepted);
        // Dereferences tableIdentifier without a check, which depends on every table name in
        // keyLimits_data being valid.
        const std::string sql =
            "INSERT INTO " + *db::tableIdentifier(table.toStdString()) + " (bh) VALUES (?)";
        QCOMPARE(m_connection.execute(sql, {static_cast<long long>(bh)}), accepted);
    }

    void keyIsUnique()
    {
        QVERIFY(m_connection.execute("INSERT INTO 卷零一 (bh, mz) VALUES (5, '张三')"));
        // The same bh a second time fails, even with a different mz.
        QVERIFY(!m_connection.execute("INSERT INTO 卷零一 (bh, mz) VALUES (5, '李四')"));
    }

    void catalogueLimits_data()
    {
        QTest::addColumn<QByteArray>("nx");
        QTest::addColumn<bool>("accepted");
        // nx allows at most 4 characters.
        QTest::newRow("世系") << QByteArray("世系") << true;
        QTest::newRow("4 characters") << QByteArray("一二三四") << true;
        QTest::newRow("5 characters") << QByteArray("一二三四五") << false;
    }

    void catalogueLimits()
    {
        QFETCH(QByteArray, nx);
        QFETCH(bool, accepted);
        QCOMPARE(
            m_connection.execute("INSERT INTO 卷目录 (bh, mz, sdh, nx) VALUES (1, '卷零一', 1, ?)",
                                 {nx.toStdString()}),
            accepted);
    }
};

QTEST_GUILESS_MAIN(SchemaTest)
#include "SchemaTest.moc"
