#include "GenealogyFixture.h"
#include "editor/VolumeCatalog.h"
#include "editor/VolumeRows.h"
#include "support/QtStrings.h"

#include <QtTest>
#include <limits>

using namespace editor;

using testsupport::q;
using testsupport::qlist;

class TestVolumes : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void cleanup() { testing::failTableStatementOfVolume(0); }

    void append_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("appended");
        QTest::newRow("97 + 2") << 97 << 2 << int(AppendOutcome::Appended)
                                << QStringList{QStringLiteral("卷九八"), QStringLiteral("卷九九")};
        QTest::newRow("97 + 3 refused") << 97 << 3 << int(AppendOutcome::TooMany) << QStringList{};
        QTest::newRow("first three")
            << 0 << 3 << int(AppendOutcome::Appended)
            << QStringList{QStringLiteral("卷零一"), QStringLiteral("卷零二"),
                           QStringLiteral("卷零三")};
        QTest::newRow("zero appends nothing")
            << 4 << 0 << int(AppendOutcome::Appended) << QStringList{};
        QTest::newRow("negative appends nothing")
            << 4 << -2 << int(AppendOutcome::Appended) << QStringList{};
    }
    void append()
    {
        QFETCH(int, existing);
        QFETCH(int, count);
        QFETCH(int, outcome);
        QFETCH(QStringList, appended);
        GenealogyFixture g;
        g.addVolumes(existing);
        const AppendResult result = appendVolumes(g.db(), count);
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(qlist(result.appended), appended);
        const long long expected = existing + appended.size();
        QCOMPARE(g.number("SELECT count(*) FROM 卷目录"), expected);
        QCOMPARE(
            g.number(
                "SELECT count(*) FROM sqlite_master WHERE name LIKE '卷%' AND name <> '卷目录'"),
            expected);
        for (const QString& name : appended) {
            QVERIFY(g.tableExists(name.toStdString()));
            QCOMPARE(
                q(g.text("SELECT nx FROM 卷目录 WHERE mz = ?", {db::Value(name.toStdString())})),
                QStringLiteral("世系"));
        }
    }

    // The catalogue refuses volume 3's row after its table was made: that
    // table goes again, volumes 1 and 2 stay.
    void appendFailureInTheMiddleKeepsCatalogueAndTablesTogether()
    {
        GenealogyFixture g;
        g.exec("CREATE TRIGGER refuse3 BEFORE INSERT ON 卷目录 WHEN NEW.bh = 3 "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const AppendResult result = appendVolumes(g.db(), 4);
        QCOMPARE(result.outcome, AppendOutcome::CreateFailed);
        QCOMPARE(qlist(result.appended),
                 (QStringList{QStringLiteral("卷零一"), QStringLiteral("卷零二")}));
        QCOMPARE(g.number("SELECT max(bh) FROM 卷目录"), 2LL);
        QVERIFY(g.tableExists("卷零二"));
        QVERIFY(!g.tableExists("卷零三"));
        QVERIFY(!g.tableExists("卷零四"));
    }

    void appendStopsAtATableThatCannotBeMade()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        testing::failTableStatementOfVolume(2);
        const AppendResult result = appendVolumes(g.db(), 2);
        QCOMPARE(result.outcome, AppendOutcome::CreateFailed);
        QCOMPARE(g.number("SELECT count(*) FROM 卷目录"), 1LL);
        QVERIFY(!g.tableExists("卷零二"));
    }

    void deleteFromTheEnd()
    {
        GenealogyFixture g;
        g.addVolumes(5);
        const DeleteResult result = deleteLastVolumes(g.db(), 3);
        QCOMPARE(result.outcome, DeleteOutcome::Deleted);
        QCOMPARE(qlist(result.dropped),
                 (QStringList{QStringLiteral("卷零五"), QStringLiteral("卷零四"),
                              QStringLiteral("卷零三")}));
        QCOMPARE(g.number("SELECT count(*) FROM 卷目录"), 2LL);
        QVERIFY(g.tableExists("卷零二"));
        QVERIFY(!g.tableExists("卷零三"));
    }

    void deletingMoreThanExistDeletesNothing()
    {
        GenealogyFixture g;
        g.addVolumes(2);
        QCOMPARE(deleteLastVolumes(g.db(), 3).outcome, DeleteOutcome::TooMany);
        QCOMPARE(g.number("SELECT count(*) FROM 卷目录"), 2LL);
        QVERIFY(g.tableExists("卷零二"));
    }

    void typedCounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<qlonglong>("count");
        QTest::newRow("plain") << QStringLiteral("3") << true << 3LL;
        QTest::newRow("blanks around") << QStringLiteral(" 12\t") << true << 12LL;
        QTest::newRow("signed") << QStringLiteral("-2") << true << -2LL;
        QTest::newRow("int max") << QStringLiteral("2147483647") << true << 2147483647LL;
        QTest::newRow("past 32 bits") << QStringLiteral("4294967297") << true << 4294967297LL;
        QTest::newRow("past 64 bits") << QStringLiteral("99999999999999999999999") << true
                                      << std::numeric_limits<long long>::max();
        QTest::newRow("empty") << QString() << false << 0LL;
        QTest::newRow("sign alone") << QStringLiteral("+") << false << 0LL;
        QTest::newRow("trailing text") << QStringLiteral("3卷") << false << 0LL;
        QTest::newRow("decimal") << QStringLiteral("1.5") << false << 0LL;
        QTest::newRow("full-width digits") << QStringLiteral("３") << false << 0LL;
    }
    void typedCounts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, whole);
        QFETCH(qlonglong, count);
        const std::optional<long long> parsed = typedCount(typed.toStdString());
        QCOMPARE(parsed.has_value(), whole);
        if (whole)
            QCOMPARE(*parsed, count);
    }

    // Counts that overflow a 32-bit sum are refused whole.
    void hugeCountsChangeNothing_data()
    {
        QTest::addColumn<qlonglong>("count");
        QTest::newRow("int max") << qlonglong(2147483647);
        QTest::newRow("2^32 + 1") << qlonglong(4294967297);
        QTest::newRow("long long max") << std::numeric_limits<qlonglong>::max();
    }
    void hugeCountsChangeNothing()
    {
        QFETCH(qlonglong, count);
        GenealogyFixture g;
        g.addVolumes(3);
        QCOMPARE(appendVolumes(g.db(), count).outcome, AppendOutcome::TooMany);
        QCOMPARE(deleteLastVolumes(g.db(), count).outcome, DeleteOutcome::TooMany);
        QCOMPARE(g.number("SELECT count(*) FROM 卷目录"), 3LL);
        QVERIFY(g.tableExists("卷零三"));
    }

    void deleteFailureInTheMiddleStops_data()
    {
        QTest::addColumn<bool>("catalogueFails");
        QTest::newRow("catalogue row refused") << true;
        QTest::newRow("table not dropped") << false;
    }
    void deleteFailureInTheMiddleStops()
    {
        QFETCH(bool, catalogueFails);
        GenealogyFixture g;
        g.addVolumes(5);
        if (catalogueFails)
            g.exec("CREATE TRIGGER keep4 BEFORE DELETE ON 卷目录 WHEN OLD.bh = 4 "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        else
            testing::failTableStatementOfVolume(4);
        const DeleteResult result = deleteLastVolumes(g.db(), 3);
        QCOMPARE(result.outcome,
                 catalogueFails ? DeleteOutcome::CatalogueFailed : DeleteOutcome::DropFailed);
        QCOMPARE(qlist(result.dropped), QStringList{QStringLiteral("卷零五")});
        QCOMPARE(g.number("SELECT max(bh) FROM 卷目录"), 4LL);
        QCOMPARE(g.number("SELECT count(*) FROM 卷目录"), 4LL);
        QVERIFY(g.tableExists("卷零四"));
        QVERIFY(g.tableExists("卷零三"));
        QVERIFY(!g.tableExists("卷零五"));
    }

    void descriptionIsStoredAsTyped()
    {
        GenealogyFixture g;
        g.addVolumes(3);
        const std::string typed = "O'Neil -- 长房'; DROP TABLE 卷零一; --";
        QVERIFY(writeVolumeDescription(g.db(), 2, typed));
        QCOMPARE(q(g.text("SELECT js FROM 卷目录 WHERE bh = 2")), q(typed));
        QCOMPARE(g.number("SELECT count(*) FROM 卷目录 WHERE js IS NOT NULL"), 1LL);
        QVERIFY(g.tableExists("卷零一"));
    }

    void volumeType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("stored");
        QTest::newRow("biography") << QStringLiteral("传记") << true;
        QTest::newRow("lineage") << QStringLiteral("世系") << true;
        QTest::newRow("other text") << QStringLiteral("家训") << false;
        QTest::newRow("quote") << QStringLiteral("传'记") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void volumeType()
    {
        QFETCH(QString, type);
        QFETCH(bool, stored);
        GenealogyFixture g;
        g.addVolumes(2, {"传记", "传记"});
        g.exec("UPDATE 卷目录 SET nx = '世系' WHERE bh = 1");
        QCOMPARE(saveVolumeType(g.db(), 1, type.toStdString()), stored);
        QCOMPARE(q(g.text("SELECT nx FROM 卷目录 WHERE bh = 1")),
                 stored ? type : QStringLiteral("世系"));
        QCOMPARE(q(g.text("SELECT nx FROM 卷目录 WHERE bh = 2")), QStringLiteral("传记"));
    }

    void contentItemsInPositionOrderWithChildren()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 1, "二房", 0, 2);
        g.addRow("卷零一", 2, "长房", 0, 1);
        g.addRow("卷零一", 3, "三房", 0, 3);
        g.addRow("卷零一", 5, "乙", 2, 11);
        g.addRow("卷零一", 4, "甲", 2, 11);
        g.addRow("卷零一", 6, "丙", 4, 12);
        const std::vector<ContentItem> roots = readDirectoryItems(g.db(), "卷零一");
        QCOMPARE(roots.size(), std::size_t(3));
        QCOMPARE(q(roots[0].mz), QStringLiteral("长房"));
        QCOMPARE(q(roots[1].mz), QStringLiteral("二房"));
        QCOMPARE(q(roots[2].mz), QStringLiteral("三房"));
        QVERIFY(roots[0].hasChildren);
        QVERIFY(!roots[1].hasChildren);
        const std::vector<ContentItem> children = readChildItems(g.db(), "卷零一", 2);
        QCOMPARE(children.size(), std::size_t(2));
        QCOMPARE(children[0].bh, 4);
        QVERIFY(children[0].hasChildren);
        QCOMPARE(children[1].bh, 5);
        QVERIFY(!children[1].hasChildren);
        const std::vector<ContentItem> level =
            readChildItems(g.db(), "卷零一", std::vector<int>{4, 2, 3});
        QCOMPARE(level.size(), std::size_t(3));
        QCOMPARE(level[0].bh, 4);
        QCOMPARE(level[1].bh, 5);
        QCOMPARE(level[2].bh, 6);
        QCOMPARE(level[2].fbh, 4);
        QVERIFY(level[0].hasChildren && !level[1].hasChildren && !level[2].hasChildren);
        QCOMPARE(maxDirectoryPosition(g.db(), "卷零一"), 3);
        QVERIFY(readDirectoryItems(g.db(), "卷目录 --").empty());
    }

    void savesKeepQuotesAndTouchOneRow()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 1, "长房", 0, 1);
        g.addRow("卷零一", 2, "张三", 1, 11, "张一长子", "1", "旧", "旧联系", "旧住址");
        g.addRow("卷零一", 3, "张四", 1, 11, "张一次子", "1", "留", "留联系", "留住址");
        QVERIFY(saveBiographyText(g.db(), "卷零一", 2, "生於19491001,it's ok"));
        QCOMPARE(q(g.text("SELECT js FROM 卷零一 WHERE bh = 2")),
                 QStringLiteral("生于一九四九年十月初一日，ｉｔ＇ｓ　ｏｋ"));
        QVERIFY(saveContact(g.db(), "卷零一", 2, "tel' -- 123"));
        QVERIFY(saveAddress(g.db(), "卷零一", 2, "O'Hare 路"));
        QCOMPARE(q(g.text("SELECT li FROM 卷零一 WHERE bh = 2")), QStringLiteral("tel' -- 123"));
        QCOMPARE(q(g.text("SELECT zz FROM 卷零一 WHERE bh = 2")), QStringLiteral("O'Hare 路"));
        QVERIFY(saveShowPhoto(g.db(), "卷零一", 2, true));
        QCOMPARE(q(g.text("SELECT xc FROM 卷零一 WHERE bh = 2")), QStringLiteral("1"));
        QCOMPARE(q(g.text("SELECT js || li || zz || xc FROM 卷零一 WHERE bh = 3")),
                 QStringLiteral("留留联系留住址0"));
        QVERIFY(!saveContact(g.db(), "sqlite_master", 2, "x"));
    }
};

QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
