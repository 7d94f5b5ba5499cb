#include "editor/VolumeImport.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "support/QtStrings.h"

#include <QTemporaryDir>
#include <QtTest>

using editor::checkImportSheet;
using editor::SheetCells;

using testsupport::q;

namespace
{

const std::string kId = "湖南长沙张氏宗谱百忍堂";

std::vector<std::string> heading()
{
    return {"bh", "mz", "fbh", "zfbh", "sdh", "zhn", "ph", "fz", "js", "zf", "li", "zz", "xc"};
}

std::vector<std::string> member(const std::string& bh, const std::string& name = "德华",
                                const std::string& js = "")
{
    return {bh, name, "1", "1", "20", "子", "1", "某长子", js, "1", "电话", "住址", "0"};
}

QStringList problems(const editor::ImportCheck& check)
{
    QStringList out;
    for (const auto& p : check.problems)
        out << QString::number(p.sheetRow) + QLatin1Char(':') + q(p.why);
    return out;
}

db::Connection makeVolume()
{
    store::createGenealogyDatabase(kId);
    db::Connection conn;
    conn.open(store::databasePath(kId).string());
    conn.execute(db::volumeTableCreateSql("卷零一"));
    conn.execute("insert into 卷零一 (bh,mz,fbh,sdh) values (1,'旧房',0,1),(2,'旧人',1,20)");
    return conn;
}

int count(db::Connection& conn)
{
    db::Recordset rs;
    rs.bind(conn);
    rs.open("select count(*) from 卷零一");
    return int(rs.integer(0));
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

  private Q_SLOTS:
    void init() { qputenv("ZONGPU_HOME", m_home.path().toUtf8()); }

    void convertsCells()
    {
        SheetCells cells{heading(), member("2", "張三", "生于20080101，長於鄉里。")};
        cells[1].push_back("extra column"); // ignored
        const editor::ImportCheck check = checkImportSheet(cells);
        QVERIFY(check.problems.empty());
        QCOMPARE(int(check.rows.size()), 1);
        const store::VolumeRow& r = check.rows[0];
        QCOMPARE(r.bh, 2);
        QCOMPARE(q(r.mz), QStringLiteral("张三"));
        QCOMPARE(q(r.js), QStringLiteral("生于二零零八年正月初一日，长于乡里。"));
        QCOMPARE(q(r.fz), QStringLiteral("某长子"));
        QCOMPARE(q(r.li), QStringLiteral("电话"));
        QCOMPARE(r.sdh, 20);
    }

    void headingOnly()
    {
        const editor::ImportCheck check = checkImportSheet({heading()});
        QVERIFY(check.problems.empty());
        QVERIFY(check.rows.empty());
    }

    void badRows_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty bh") << 0 << QString() << QStringLiteral("3:编号不是有效的整数");
        QTest::newRow("text fbh") << 2 << QStringLiteral("一")
                                  << QStringLiteral("3:父编号不是有效的整数");
        QTest::newRow("fraction sdh")
            << 4 << QStringLiteral("2.5") << QStringLiteral("3:世代号不是有效的整数");
        QTest::newRow("out of range")
            << 3 << QStringLiteral("40000") << QStringLiteral("3:真父编号不是有效的整数");
        QTest::newRow("long fz") << 7 << QStringLiteral("一二三四五六七八九")
                                 << QStringLiteral("3:父名超过8个字");
        QTest::newRow("long zf") << 9 << QStringLiteral("10") << QStringLiteral("3:在否超过1个字");
        QTest::newRow("duplicate bh") << 0 << QStringLiteral("2") << QStringLiteral("3:编号2重复");
    }
    void badRows()
    {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        SheetCells cells{heading(), member("2"), member("3"), member("4")};
        cells[2][std::size_t(column)] = value.toStdString();
        QCOMPARE(problems(checkImportSheet(cells)), QStringList{problem});
    }

    void narrowSheetRefused()
    {
        SheetCells cells{{"bh", "mz"}, {"1", "张三"}};
        const editor::ImportCheck check = checkImportSheet(cells);
        QCOMPARE(check.problems.size(), std::size_t(1));
        QVERIFY(check.rows.empty());
        QCOMPARE(checkImportSheet({}).problems.size(), std::size_t(1)); // an empty sheet
    }

    void replaceIsAllOrNothing()
    {
        db::Connection conn = makeVolume();
        SheetCells cells{heading(), member("5"), member("6", "它's")};
        const editor::ImportCheck check = checkImportSheet(cells);
        int reported = 0;
        QVERIFY(
            editor::replaceVolumeRows(conn, "卷零一", check.rows, [&](int n) { reported = n; }).ok);
        QCOMPARE(reported, 2);
        QCOMPARE(count(conn), 2);
        db::Recordset rs;
        rs.bind(conn);
        rs.open("select mz from 卷零一 where bh=6");
        QCOMPARE(q(rs.text(0)), QStringLiteral("它's"));

        // A row the database refuses rolls everything back.
        std::vector<store::VolumeRow> bad = check.rows;
        bad[1].bh = bad[0].bh;
        QVERIFY(!editor::replaceVolumeRows(conn, "卷零一", bad).ok);
        QCOMPARE(count(conn), 2);
        QVERIFY(!editor::replaceVolumeRows(conn, "卷目录", check.rows).ok);

        // The heading alone empties the volume.
        QVERIFY(editor::replaceVolumeRows(conn, "卷零一", {}).ok);
        QCOMPARE(count(conn), 0);
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
