#include "DbTestSupport.h"

#include "platform/db/Compaction.h"
#include "platform/db/Connection.h"
#include "platform/db/LeftoverFiles.h"
#include "platform/db/Recordset.h"

#include <QFileInfo>
#include <QObject>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using db::testing::CompactionFault;
using dbtest::bytes;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(db::testing::CompactionFault)

class CompactionTest : public QObject
{
    Q_OBJECT

  private:
    QTemporaryDir m_dir;
    std::string m_db;

    // 400 members with long biographies, of which all but every tenth are
    // deleted again, so the file holds much free space.
    void fillAndThin()
    {
        db::Connection connection;
        QVERIFY(connection.open(m_db));
        QVERIFY(connection.begin());
        QVERIFY(connection.execute(
            "INSERT INTO 卷目录 (bh, mz, sdh, nx) VALUES (1, '卷零一', 1, '世系')"));
        for (long long bh = 1; bh <= 400; ++bh) {
            const std::string js = "传记" + std::to_string(bh) + std::string(2000, 'x');
            QVERIFY(connection.execute("INSERT INTO 卷零一 (bh, mz, fbh, js) VALUES (?, ?, ?, ?)",
                                       {bh, "名" + std::to_string(bh), bh == 1 ? 0LL : 1LL, js}));
        }
        QVERIFY(connection.commit());
        QVERIFY(connection.execute("DELETE FROM 卷零一 WHERE bh % 10 <> 1"));
    }

    // (bh, length of js) of every remaining member, in bh order.
    QList<QPair<long long, long long>> members()
    {
        db::Connection connection;
        QList<QPair<long long, long long>> rows;
        if (!connection.open(m_db))
            return rows;
        db::Recordset rs;
        rs.bind(connection);
        if (!rs.open("SELECT bh, length(js) FROM 卷零一 ORDER BY bh"))
            return rows;
        for (int i = 1; i <= rs.recordCount(); ++i, rs.moveNext())
            rows.append({rs.integer(0), rs.integer(1)});
        return rows;
    }

  private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_db = dbtest::pathIn(m_dir, "test.db");
        for (const QString& name : dbtest::filesIn(m_dir))
            QVERIFY(QFile::remove(m_dir.filePath(name)));
        dbtest::makeGenealogyDatabase(m_db);
        fillAndThin();
    }

    void cleanup() { db::testing::setCompactionFault(CompactionFault::None); }

    void compactionShrinksAndKeepsData()
    {
        ::chmod(m_db.c_str(), 0640);
        const auto before = members();
        QCOMPARE(before.size(), 40);
        const qint64 sizeBefore = QFileInfo(QString::fromStdString(m_db)).size();

        const db::CompactResult result = db::compactDatabase(m_db);
        QVERIFY2(result.ok, result.error.c_str());
        QVERIFY(result.error.empty());

        const QFileInfo after(QString::fromStdString(m_db));
        QVERIFY2(after.size() * 3 < sizeBefore,
                 qPrintable(u"%1 -> %2"_s.arg(sizeBefore).arg(after.size())));
        QCOMPARE(members(), before);
        QCOMPARE(dbtest::filesIn(m_dir), QStringList{u"test.db"_s});
        struct stat info {
        };
        QCOMPARE(::stat(m_db.c_str(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0640u);

        db::Connection connection;
        QVERIFY(connection.open(m_db));
        db::Recordset rs;
        rs.bind(connection);
        QVERIFY(rs.open("PRAGMA integrity_check"));
        QCOMPARE(bytes(rs.text(0)), QByteArray("ok"));
        QVERIFY(rs.open("SELECT nx FROM 卷目录 WHERE bh = 1"));
        QCOMPARE(bytes(rs.text(0)), QByteArray("世系"));
    }

    void failedCompactionKeepsTheOriginal_data()
    {
        QTest::addColumn<CompactionFault>("fault");
        QTest::newRow("vacuum fails") << CompactionFault::VacuumFails;
        QTest::newRow("verification fails") << CompactionFault::VerifyFails;
        QTest::newRow("rename fails") << CompactionFault::RenameFails;
    }

    void failedCompactionKeepsTheOriginal()
    {
        QFETCH(CompactionFault, fault);
        const QByteArray original = dbtest::fileBytes(m_db);
        const auto before = members();

        db::testing::setCompactionFault(fault);
        const db::CompactResult result = db::compactDatabase(m_db);
        QVERIFY(!result.ok);
        QVERIFY(!result.error.empty());

        QCOMPARE(dbtest::fileBytes(m_db), original);
        QCOMPARE(dbtest::filesIn(m_dir), QStringList{u"test.db"_s});
        QCOMPARE(members(), before);

        db::testing::setCompactionFault(CompactionFault::None);
        const db::CompactResult retry = db::compactDatabase(m_db);
        QVERIFY2(retry.ok, retry.error.c_str());
        QCOMPARE(members(), before);
    }

    void compactionRefusesWhatIsNotADatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("text file") << QByteArray("不是数据库");
    }

    void compactionRefusesWhatIsNotADatabase()
    {
        QFETCH(QByteArray, content);
        const std::string path = dbtest::pathIn(m_dir, "other.db");
        if (!content.isNull())
            dbtest::writeFile(path, content);
        const QStringList filesBefore = dbtest::filesIn(m_dir);

        const db::CompactResult result = db::compactDatabase(path);
        QVERIFY(!result.ok);
        QVERIFY(!result.error.empty());
        QCOMPARE(dbtest::fileBytes(path), content);
        QCOMPARE(dbtest::filesIn(m_dir), filesBefore);
    }

    void readOnlyDatabaseIsRefusedAndKept()
    {
        ::chmod(m_db.c_str(), 0444);
        struct stat before {
        };
        QCOMPARE(::stat(m_db.c_str(), &before), 0);
        const QByteArray original = dbtest::fileBytes(m_db);
        const db::CompactResult result = db::compactDatabase(m_db);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.find("read-only") != std::string::npos, result.error.c_str());
        struct stat after {
        };
        QCOMPARE(::stat(m_db.c_str(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino); // never replaced by a new file
        QCOMPARE(after.st_mode & 07777, 0444u);
        QCOMPARE(dbtest::fileBytes(m_db), original);
        QCOMPARE(dbtest::filesIn(m_dir), QStringList{u"test.db"_s});
        ::chmod(m_db.c_str(), 0644);
    }

    // Copies left by a compaction that died (kill -9) go at the next run,
    // whatever process id their names carry (under a PID namespace the
    // program may be PID 1, or its id taken again); a copy whose lock a live
    // compaction holds stays, with its journal.
    void leftoversOfDeadRunsAreRemoved()
    {
        dbtest::writeFile(m_db + ".compact-AbCdEf", "dead run");
        dbtest::writeFile(m_db + ".compact-AbCdEf-journal", "dead run");
        dbtest::writeFile(m_db + ".compact-1-AbCdEf", "dead run, live-looking id");
        dbtest::writeFile(m_db + ".compact-" + std::to_string(::getpid()) + "-AbCdEf",
                          "dead run, this process's id");
        dbtest::writeFile(m_db + ".compact-Gone12-journal", "journal of a removed copy");
        const std::string live = m_db + ".compact-XyZ123";
        dbtest::writeFile(live, "running");
        dbtest::writeFile(live + "-journal", "running");
        const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
        QVERIFY(db::lockInUse(held));
        QVERIFY(db::fileInUse(live));
        QCOMPARE(db::removeCompactionLeftovers(m_db), 5);
        QCOMPARE(dbtest::filesIn(m_dir), (QStringList{u"test.db"_s, u"test.db.compact-XyZ123"_s,
                                                      u"test.db.compact-XyZ123-journal"_s}));
        ::close(held); // the compaction ends (or is killed): the lock goes with it
        QVERIFY(!db::fileInUse(live));
        dbtest::writeFile(m_db + ".compact-1-AbCdEf", "dead run");
        QVERIFY(db::compactDatabase(m_db).ok);
        QCOMPARE(dbtest::filesIn(m_dir), QStringList{u"test.db"_s});
    }

    void compactionRefusesWhileAWriterHoldsTheDatabase()
    {
        // A writer that holds its transaction keeps the database as it is.
        db::Connection writer;
        QVERIFY(writer.open(m_db));
        QVERIFY(writer.begin());
        QVERIFY(writer.execute("DELETE FROM 卷零一"));
        const QByteArray original = dbtest::fileBytes(m_db);
        const db::CompactResult result = db::compactDatabase(m_db);
        QVERIFY(!result.ok);
        QCOMPARE(dbtest::fileBytes(m_db), original);
        QVERIFY(writer.rollback());
        QCOMPARE(members().size(), 40);
    }
};

QTEST_GUILESS_MAIN(CompactionTest)
#include "CompactionTest.moc"
