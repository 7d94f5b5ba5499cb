#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TableName.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"
#include "support/QtStrings.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

using testsupport::q;

namespace
{
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

class TestStore : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

  private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        fs::remove_all(m_home.path().toStdString());
        fs::create_directories(m_home.path().toStdString());
        qputenv("ZONGPU_HOME", m_home.path().toUtf8());
        store::resetProgramState();
    }

    void volumeNames_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << QStringLiteral("卷零一");
        QTest::newRow("9") << 9 << QStringLiteral("卷零九");
        QTest::newRow("10") << 10 << QStringLiteral("卷一十");
        QTest::newRow("11") << 11 << QStringLiteral("卷十一");
        QTest::newRow("19") << 19 << QStringLiteral("卷十九");
        QTest::newRow("20") << 20 << QStringLiteral("卷二十");
        QTest::newRow("21") << 21 << QStringLiteral("卷二一");
        QTest::newRow("30") << 30 << QStringLiteral("卷三十");
        QTest::newRow("99") << 99 << QStringLiteral("卷九九");
        QTest::newRow("0 refused") << 0 << QString();
        QTest::newRow("100 refused") << 100 << QString();
        QTest::newRow("negative refused") << -1 << QString();
    }
    void volumeNames()
    {
        QFETCH(int, n);
        QFETCH(QString, name);
        QCOMPARE(q(store::volumeTableName(n)), name);
    }

    void everyVolumeNameIsDistinctAndValid()
    {
        std::set<std::string> names;
        for (int n = 1; n <= 99; ++n) {
            const std::string name = store::volumeTableName(n);
            QCOMPARE(q(name).size(), 3);
            QVERIFY2(db::isValidTableName(name), name.c_str());
            names.insert(name);
        }
        QCOMPARE(int(names.size()), 99);
    }

    void photoNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("bh");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << QStringLiteral("卷零一") << 12 << QStringLiteral("张三")
                               << QStringLiteral("卷零一12张三.jpg");
        QTest::newRow("separators") << QStringLiteral("卷二十") << 3 << QStringLiteral("../a\\b")
                                    << QStringLiteral("卷二十3.._a_b.jpg");
        QTest::newRow("control") << QStringLiteral("卷零二") << 1 << QStringLiteral("a\nb")
                                 << QStringLiteral("卷零二1a_b.jpg");
    }
    void photoNames()
    {
        QFETCH(QString, table);
        QFETCH(int, bh);
        QFETCH(QString, name);
        QFETCH(QString, file);
        const fs::path path =
            store::photoFileName("湖南张氏宗谱百忍堂", table.toStdString(), bh, name.toStdString());
        QCOMPARE(q(path.filename().string()), file);
        QCOMPARE(path.parent_path(), store::genealogyFolder("湖南张氏宗谱百忍堂") / "xp");
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("kept") << QStringLiteral("张三.jpg") << QStringLiteral("张三.jpg");
        QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("_");
        QTest::newRow("dotdot") << QStringLiteral("..") << QStringLiteral("_");
        QTest::newRow("empty") << QString() << QStringLiteral("_");
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a_b");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a_b");
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(q(store::safeFileName(name.toStdString())), safe);
        const auto p = store::pathInFolder("/x/y/", name.toStdString());
        QVERIFY(p.has_value());
        QCOMPARE(p->parent_path(), fs::path("/x/y"));
    }

    void fileProblemsInChinese_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("disk full") << ENOSPC << QStringLiteral("磁盘已满");
        QTest::newRow("quota") << EDQUOT << QStringLiteral("磁盘已满");
        QTest::newRow("no permission") << EACCES << QStringLiteral("没有写入权限");
        QTest::newRow("read-only disk") << EROFS << QStringLiteral("磁盘只读");
        QTest::newRow("folder at the name") << EISDIR << QStringLiteral("同名的文件夹占用了文件名");
        QTest::newRow("other") << EXDEV << QStringLiteral("文件操作失败（错误号 %1）").arg(EXDEV);
    }

    void fileProblemsInChinese()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(q(store::fileProblem(number)), text);
    }

    void genealogyFolderNeverLeavesData()
    {
        QCOMPARE(store::genealogyFolder(""), store::dataFolder());
        QCOMPARE(store::genealogyFolder("../../etc").parent_path(), store::dataFolder());
        QCOMPARE(store::genealogyFolder("..").parent_path(), store::dataFolder());
    }

    void newDatabaseHoldsOnlyTheCatalogue()
    {
        const std::string id = "湖南张氏宗谱百忍堂";
        QVERIFY(store::createGenealogyDatabase(id));
        const fs::path folder = store::genealogyFolder(id);
        QVERIFY(fs::is_directory(folder / "xc"));
        QVERIFY(fs::is_directory(folder / "xp"));
        db::Connection conn;
        QVERIFY(conn.open(store::databasePath(id).string()));
        db::Recordset rs;
        rs.bind(conn);
        QVERIFY(rs.open("select name from sqlite_master where type='table' order by name"));
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(q(rs.text("name")), QStringLiteral("卷目录"));
        QVERIFY(rs.open("select max(bh) from 卷目录"));
        QCOMPARE(rs.integer(0), 0LL);
        // No temporary file is left beside it.
        int files = 0;
        for (const auto& e : fs::directory_iterator(folder))
            files += e.is_regular_file() ? 1 : 0;
        QCOMPARE(files, 1);
    }

    void existingFileIsNeverTouched()
    {
        const std::string id = "某地某氏宗谱某某堂";
        QVERIFY(store::ensureGenealogyFolders(id));
        const fs::path path = store::databasePath(id);
        std::ofstream(path, std::ios::binary) << "not a database";
        QVERIFY(store::createGenealogyDatabase(id));
        QCOMPARE(q(readFile(path)), QStringLiteral("not a database"));
        db::Connection conn;
        QVERIFY(!conn.open(path.string()));
    }

    void emptyIdUsesTheDataFolder()
    {
        QVERIFY(store::createGenealogyDatabase(""));
        QVERIFY(fs::is_directory(store::dataFolder() / "xc"));
        QVERIFY(fs::is_regular_file(store::dataFolder() / "test.db"));
    }

    void startSettingsRoundTrip()
    {
        QCOMPARE(q(store::readStartSettings().genealogyId), QString());
        QVERIFY(store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂"));
        const store::StartSettings s = store::readStartSettings();
        QCOMPARE(q(s.genealogyId), QStringLiteral("湖南长沙张氏宗谱百忍堂"));
        QCOMPARE(q(s.name), QStringLiteral("张氏宗谱"));
        QCOMPARE(q(s.hall), QStringLiteral("百忍堂"));
        QCOMPARE(q(store::sheetPassword()), QStringLiteral("2195520"));
        std::ofstream(store::configPath(), std::ios::app) << "[output]\nsheetPassword=abc\n";
        QCOMPARE(q(store::sheetPassword()), QStringLiteral("abc"));
        QVERIFY(store::saveStartSettings("x", "李氏宗谱", "陇西堂"));
        QCOMPARE(q(store::sheetPassword()), QStringLiteral("abc"));
    }

    void resetClearsState()
    {
        store::programState().textMode = 4;
        store::programState().selectedBh = "12";
        store::resetProgramState();
        QCOMPARE(store::programState().textMode, 0);
        QVERIFY(store::programState().selectedBh.empty());
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
