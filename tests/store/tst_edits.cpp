#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "store/DirectoryEdits.h"
#include "store/EntryDeletion.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/GridWrites.h"
#include "store/MemberEdits.h"
#include "store/PhotoFiles.h"

#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

using namespace store;
namespace fs = std::filesystem;

namespace
{

const std::string kId = "湖南长沙张氏宗谱百忍堂";
const std::string kTable = "卷零一";

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

struct R {
    int bh;
    const char* mz;
    int fbh;
    int zfbh;
    int sdh;
    const char* ph = "";
    const char* fz = "";
    const char* zf = "1";
};

// A genealogy with one volume holding `rows`; returns an open connection.
db::Connection makeVolume(const std::vector<R>& rows)
{
    createGenealogyDatabase(kId);
    db::Connection conn;
    conn.open(databasePath(kId).string());
    conn.execute(db::volumeTableCreateSql(kTable));
    conn.execute("insert into 卷目录 (bh,mz,sdh,nx) values (1,'卷零一',1,'世系')");
    for (const R& r : rows)
        conn.execute(
            "insert into 卷零一 (bh,mz,fbh,zfbh,sdh,zhn,ph,fz,zf) values (?,?,?,?,?,?,?,?,?)",
            {db::Value(static_cast<long long>(r.bh)), db::Value(std::string(r.mz)),
             db::Value(static_cast<long long>(r.fbh)), db::Value(static_cast<long long>(r.zfbh)),
             db::Value(static_cast<long long>(r.sdh)), db::Value(std::string("子")),
             db::Value(std::string(r.ph)), db::Value(std::string(r.fz)),
             db::Value(std::string(r.zf))});
    return conn;
}

// "bh:sdh" of the directory rows in position order.
QString positions(db::Connection& conn)
{
    db::Recordset rs;
    rs.bind(conn);
    rs.open("select bh, sdh from 卷零一 where fbh=0 order by sdh, bh");
    QStringList out;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        out << QStringLiteral("%1:%2").arg(rs.integer(0)).arg(rs.integer(1));
    return out.join(QLatin1Char(' '));
}

QList<int> rowNumbers(db::Connection& conn)
{
    db::Recordset rs;
    rs.bind(conn);
    rs.open("select bh from 卷零一 order by bh");
    QList<int> out;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        out << int(rs.integer(0));
    return out;
}

void touchPhoto(int bh, const std::string& name, const std::string& bytes = "GIF89a")
{
    QVERIFY(writePhoto(kId, kTable, bh, name, bytes));
}

// A directory (1) with a chain six levels deep: 2 → 3 → 4 → 5 → 6 → 7, a
// sibling 8 of row 3, and row 9 whose zfbh names 3 but fbh names 8.
std::vector<R> deepChart()
{
    return {{1, "长房", 0, 0, 1},  {2, "德华", 1, 0, 20}, {3, "正林", 2, 2, 21},
            {4, "明才", 3, 3, 22}, {5, "光贵", 4, 4, 23}, {6, "远清", 5, 5, 24},
            {7, "世云", 6, 6, 25}, {8, "正平", 2, 2, 21}, {9, "明安", 8, 3, 22},
            {10, "二房", 0, 0, 2}, {11, "三房", 0, 0, 3}};
}

} // namespace

class TestEdits : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

  private Q_SLOTS:
    void init()
    {
        fs::remove_all(m_home.path().toStdString());
        fs::create_directories(m_home.path().toStdString());
        qputenv("ZONGPU_HOME", m_home.path().toUtf8());
    }

    void phrases_data()
    {
        QTest::addColumn<QString>("relation");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("phrase");
        const auto row = [](const char* r, const char* o, const char* p) {
            QTest::newRow(qPrintable(QString::fromUtf8(r) + QString::fromUtf8(o)))
                << QString::fromUtf8(r) << QString::fromUtf8(o) << QString::fromUtf8(p);
        };
        row("子", "之", "之子");
        row("女", "之", "之女");
        row("子", "1", "长子");
        row("女", "2", "次女");
        row("子", "3", "三子");
        row("女", "10", "十女");
        row("子", "嗣", "嗣子");
        row("女", "养", "养女");
        row("其他", "继", "继女");
        row("子", "赘", "赘子");
        row("女", "赘", "");
        row("子", "一", "");
        row("子", "", "");
        row("子", "11", "");
    }
    void phrases()
    {
        QFETCH(QString, relation);
        QFETCH(QString, order);
        QFETCH(QString, phrase);
        QCOMPARE(q(relationPhrase(relation.toStdString(), order.toStdString())), phrase);
    }

    void fatherNames_data()
    {
        QTest::addColumn<QString>("fz");
        QTest::addColumn<QString>("father");
        QTest::newRow("two characters") << QStringLiteral("德华长子") << QStringLiteral("德华");
        QTest::newRow("one character") << QStringLiteral("华次女") << QStringLiteral("华");
        QTest::newRow("no phrase") << QStringLiteral("德华") << QStringLiteral("德华");
        QTest::newRow("in-law") << QStringLiteral("德华赘子") << QStringLiteral("德华");
        QTest::newRow("empty") << QString() << QString();
    }
    void fatherNames()
    {
        QFETCH(QString, fz);
        QFETCH(QString, father);
        QCOMPARE(q(fatherNameFromFz(fz.toStdString())), father);
    }

    void fiveGenerations_data()
    {
        QTest::addColumn<int>("bh");
        QTest::addColumn<int>("result");
        QTest::newRow("directory") << 1 << int(FiveGenerationCheck::Passes);
        QTest::newRow("difference 3") << 5 << int(FiveGenerationCheck::Passes);
        QTest::newRow("difference 4") << 6 << int(FiveGenerationCheck::TooDeep);
        QTest::newRow("difference 5") << 7 << int(FiveGenerationCheck::TooDeep);
        QTest::newRow("missing row") << 99 << int(FiveGenerationCheck::NoRow);
    }
    void fiveGenerations()
    {
        QFETCH(int, bh);
        QFETCH(int, result);
        db::Connection conn = makeVolume(deepChart());
        QCOMPARE(int(checkFiveGenerations(conn, kTable, bh)), result);
    }

    void loopingChainEnds()
    {
        db::Connection conn = makeVolume({{1, "甲", 2, 0, 20}, {2, "乙", 1, 0, 21}});
        QCOMPARE(int(checkFiveGenerations(conn, kTable, 1)), int(FiveGenerationCheck::NoRow));
        QCOMPARE(descendantsByFbh(conn, kTable, 1).size(), std::size_t(1)); // row 2, once
    }

    void presets()
    {
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1},
                                          {2, "德华", 1, 0, 20, "1", "某长子"},
                                          {3, "正林", 2, 2, 21, "2", "德华次子"},
                                          {4, "明", 3, 3, 22, "1", "林长子", "0"}});
        const MemberPresets sibling =
            memberPresets(conn, kTable, 3, MemberDialogMode::InsertSibling);
        QCOMPARE(q(sibling.caption), QStringLiteral("插入[ 正林 ]的一个同辈"));
        QCOMPARE(q(sibling.number), QStringLiteral("5"));
        QCOMPARE(q(sibling.parent), QStringLiteral("2"));
        QCOMPARE(q(sibling.trueFather), QStringLiteral("2"));
        QCOMPARE(q(sibling.generation), QStringLiteral("21"));
        QCOMPARE(q(sibling.fatherName), QStringLiteral("德华"));
        QCOMPARE(q(sibling.birthOrder), QStringLiteral("3"));
        QCOMPARE(q(sibling.relation), QStringLiteral("子"));
        QVERIFY(sibling.nameLimited);

        const MemberPresets firstLevel =
            memberPresets(conn, kTable, 2, MemberDialogMode::InsertSibling);
        QCOMPARE(q(firstLevel.fatherName), QString()); // its zfbh names no member row

        const MemberPresets childOfDirectory =
            memberPresets(conn, kTable, 1, MemberDialogMode::InsertChild);
        QCOMPARE(q(childOfDirectory.generation), QString());
        QVERIFY(childOfDirectory.generationEditable);
        QCOMPARE(q(childOfDirectory.fatherName), QString());
        QCOMPARE(q(childOfDirectory.parent), QStringLiteral("1"));
        QCOMPARE(q(childOfDirectory.trueFather), QStringLiteral("1"));

        const MemberPresets child = memberPresets(conn, kTable, 3, MemberDialogMode::InsertChild);
        QCOMPARE(q(child.generation), QStringLiteral("22"));
        QCOMPARE(q(child.fatherName), QStringLiteral("正林"));
        QCOMPARE(q(child.birthOrder), QStringLiteral("一"));

        const MemberPresets modify = memberPresets(conn, kTable, 4, MemberDialogMode::ModifyMember);
        QCOMPARE(q(modify.name), QStringLiteral("明"));
        QCOMPARE(q(modify.caption), QStringLiteral("修改[ 明 ]的资料"));
        QCOMPARE(q(modify.fatherName), QStringLiteral("林"));
        QCOMPARE(q(modify.birthOrder), QStringLiteral("1"));
        QVERIFY(modify.deceased);
        QVERIFY(modify.parentEditable && modify.generationEditable && !modify.nameLimited);
    }

    void insertAndModifyMembers()
    {
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1}, {2, "德华", 1, 0, 20, "1", ""}});
        MemberInput in;
        in.number = "3";
        in.parent = "2";
        in.trueFather = "2";
        in.generation = "21";
        in.name = "  張三 ";
        in.fatherName = "德华";
        in.relation = "女";
        in.birthOrder = "2";
        QVERIFY(insertMember(conn, kTable, in).ok);
        auto row = readRow(conn, kTable, 3);
        QVERIFY(row);
        QCOMPARE(q(row->mz), QStringLiteral("张三"));
        QCOMPARE(q(row->fz), QStringLiteral("德华次女"));
        QCOMPARE(row->zfbh, 2);
        QCOMPARE(q(row->zf), QStringLiteral("1"));

        // No phrase carries over from the last member.
        in.number = "4";
        in.birthOrder = "一";
        QVERIFY(insertMember(conn, kTable, in).ok);
        QCOMPARE(q(readRow(conn, kTable, 4)->fz), QStringLiteral("德华"));

        // Refusals write nothing.
        in.number = "4";
        QVERIFY(!insertMember(conn, kTable, in).ok); // taken
        in.number = "5";
        in.generation = "";
        QVERIFY(!insertMember(conn, kTable, in).ok);
        in.generation = "2x";
        QVERIFY(!insertMember(conn, kTable, in).ok);
        in.generation = "40000";
        QVERIFY(!insertMember(conn, kTable, in).ok);
        QCOMPARE(rowNumbers(conn), (QList<int>{1, 2, 3, 4}));
    }

    void unchangedModifyKeepsTheRow_data()
    {
        QTest::addColumn<QString>("fz");
        QTest::newRow("two-character father") << QStringLiteral("德华长子");
        QTest::newRow("one-character father") << QStringLiteral("华长子");
    }
    void unchangedModifyKeepsTheRow()
    {
        QFETCH(QString, fz);
        const std::string fzText = fz.toStdString();
        db::Connection conn =
            makeVolume({{1, "长房", 0, 0, 1}, {2, "正林", 1, 1, 20, "1", fzText.c_str()}});
        const MemberPresets p = memberPresets(conn, kTable, 2, MemberDialogMode::ModifyMember);
        MemberInput in;
        in.parent = p.parent;
        in.generation = p.generation;
        in.name = "正林";
        in.fatherName = p.fatherName;
        in.relation = p.relation;
        in.birthOrder = p.birthOrder;
        in.deceased = p.deceased;
        QVERIFY(modifyMember(conn, kId, kTable, 2, in).ok);
        const auto row = readRow(conn, kTable, 2);
        QCOMPARE(q(row->fz), fz);
        QCOMPARE(q(row->zhn), QStringLiteral("子"));
        QCOMPARE(q(row->ph), QStringLiteral("1"));
        QCOMPARE(row->zfbh, 1);
    }

    void photoFollowsRename()
    {
        db::Connection conn =
            makeVolume({{1, "长房", 0, 0, 1}, {2, "正林", 1, 1, 20, "1", "某长子"}});
        touchPhoto(2, "正林", "JPEG-BYTES");
        MemberInput in;
        in.parent = "1";
        in.generation = "20";
        in.name = "正森";
        in.relation = "子";
        in.birthOrder = "1";
        QVERIFY(modifyMember(conn, kId, kTable, 2, in).ok);
        QVERIFY(!hasPhoto(kId, kTable, 2, "正林"));
        QCOMPARE(q(readPhoto(kId, kTable, 2, "正森")), QStringLiteral("JPEG-BYTES"));

        QVERIFY(renameDirectory(conn, kId, kTable, 2, "正木", "20").ok);
        QVERIFY(hasPhoto(kId, kTable, 2, "正木"));

        // A file already bearing the new name is never replaced.
        QVERIFY(writePhoto(kId, kTable, 2, "正水", "OTHER"));
        QVERIFY(renameDirectory(conn, kId, kTable, 2, "正水", "20").ok);
        QCOMPARE(q(readPhoto(kId, kTable, 2, "正水")), QStringLiteral("OTHER"));
        QCOMPARE(q(readPhoto(kId, kTable, 2, "正木")), QStringLiteral("JPEG-BYTES"));
        QVERIFY(renameDirectory(conn, kId, kTable, 2, "正木", "20").ok);

        // A failed modify keeps the photo's name.
        in.parent = "x";
        QVERIFY(!modifyMember(conn, kId, kTable, 2, in).ok);
        QVERIFY(hasPhoto(kId, kTable, 2, "正木"));
    }

    void insertDirectories()
    {
        db::Connection conn = makeVolume({});
        int after = 0;
        QCOMPARE(proposedDirectoryPosition(conn, kTable, 0, after), 1);
        QVERIFY(insertDirectory(conn, kTable, 1, "长房", 1).ok);
        QVERIFY(insertDirectory(conn, kTable, 2, "二房",
                                proposedDirectoryPosition(conn, kTable, 1, after))
                    .ok);
        QVERIFY(insertDirectory(conn, kTable, 3, "三房",
                                proposedDirectoryPosition(conn, kTable, 2, after))
                    .ok);
        QCOMPARE(positions(conn), QStringLiteral("1:1 2:2 3:3"));
        // The second selected: the new row takes position 3, the third moves to 4.
        QVERIFY(insertDirectory(conn, kTable, 4, "新房",
                                proposedDirectoryPosition(conn, kTable, 2, after))
                    .ok);
        QCOMPARE(positions(conn), QStringLiteral("1:1 2:2 4:3 3:4"));
        const auto row = readRow(conn, kTable, 4);
        QCOMPARE(row->fbh, 0);
        QCOMPARE(row->zfbh, 0);
        // A member selected: after its chart's directory.
        conn.execute("insert into 卷零一 (bh,mz,fbh,sdh) values (5,'德华',1,20)");
        QCOMPARE(proposedDirectoryPosition(conn, kTable, 5, after), 2);
    }

    // With nothing selected: 1 at the first opening of a run, then after the
    // directory chosen at the previous opening, never past the end.
    void insertPositionWithNothingSelected()
    {
        db::Connection conn =
            makeVolume({{1, "长房", 0, 0, 1}, {2, "二房", 0, 0, 2}, {3, "三房", 0, 0, 3}});
        int after = 0;
        QCOMPARE(proposedDirectoryPosition(conn, kTable, 0, after), 1);
        QCOMPARE(proposedDirectoryPosition(conn, kTable, 2, after), 3);
        QCOMPARE(after, 2);
        QCOMPARE(proposedDirectoryPosition(conn, kTable, 0, after), 3);
        after = 40; // kept from a longer volume
        QCOMPARE(proposedDirectoryPosition(conn, kTable, 0, after), 4);
    }

    void failedInsertLeavesPositions()
    {
        db::Connection conn =
            makeVolume({{1, "长房", 0, 0, 1}, {2, "二房", 0, 0, 2}, {3, "三房", 0, 0, 3}});
        QVERIFY(!insertDirectory(conn, kTable, 3, "重号", 2).ok); // bh taken: fails after the shift
        QCOMPARE(positions(conn), QStringLiteral("1:1 2:2 3:3"));
        QVERIFY(insertDirectory(conn, kTable, 4, "它's", 2).ok);
        QCOMPARE(q(readRow(conn, kTable, 4)->mz), QStringLiteral("它's"));
    }

    void moves()
    {
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1},
                                          {2, "二房", 0, 0, 2},
                                          {3, "三房", 0, 0, 3},
                                          {4, "德华", 1, 0, 20}});
        QVERIFY(moveDirectory(conn, kTable, 1, MoveDirection::Down).ok);
        QCOMPARE(positions(conn), QStringLiteral("2:1 1:2 3:3"));
        QVERIFY(moveDirectory(conn, kTable, 1, MoveDirection::Up).ok);
        QCOMPARE(positions(conn), QStringLiteral("1:1 2:2 3:3"));
        QVERIFY(moveDirectory(conn, kTable, 1, MoveDirection::Up).ok);   // first: nothing
        QVERIFY(moveDirectory(conn, kTable, 3, MoveDirection::Down).ok); // last: nothing
        QVERIFY(moveDirectory(conn, kTable, 4, MoveDirection::Up).ok);   // a member: nothing
        QCOMPARE(positions(conn), QStringLiteral("1:1 2:2 3:3"));
        QCOMPARE(readRow(conn, kTable, 4)->sdh, 20);
    }

    void deleteMemberBranch()
    {
        db::Connection conn = makeVolume(deepChart());
        for (int bh = 3; bh <= 7; ++bh)
            touchPhoto(bh, readRow(conn, kTable, bh)->mz);
        touchPhoto(8, "正平");
        const fs::path xc = genealogyFolder(kId) / "xc" / "卷零一4明才.exe";
        std::ofstream(xc) << "x";
        const DeletionResult r = deleteEntry(conn, kId, kTable, 3, EntryKind::Member);
        QVERIFY(r.result.ok);
        QCOMPARE(r.rowsDeleted, 5); // 3 and four levels below, the sixth level (7) too
        QCOMPARE(rowNumbers(conn), (QList<int>{1, 2, 8, 9, 10, 11}));
        const std::vector<std::pair<int, std::string>> gone{
            {3, "正林"}, {4, "明才"}, {5, "光贵"}, {6, "远清"}, {7, "世云"}};
        for (const auto& [bh, name] : gone)
            QVERIFY(!hasPhoto(kId, kTable, bh, name));
        QVERIFY(!fs::exists(xc));
        QVERIFY(hasPhoto(kId, kTable, 8, "正平")); // the sibling keeps its photo
        QCOMPARE(int(r.filesDeleted.size()), 6);
        QCOMPARE(positions(conn), QStringLiteral("1:1 10:2 11:3"));
    }

    void deleteFirstLevelTakesEveryLevelBelow()
    {
        db::Connection conn = makeVolume(deepChart());
        const DeletionResult r = deleteEntry(conn, kId, kTable, 2, EntryKind::Member);
        QVERIFY(r.result.ok);
        QCOMPARE(r.rowsDeleted, 8);
        QCOMPARE(rowNumbers(conn), (QList<int>{1, 10, 11}));
        QCOMPARE(positions(conn), QStringLiteral("1:1 10:2 11:3")); // a member: no renumbering
        QVERIFY(!deleteEntry(conn, kId, kTable, 2, EntryKind::Member).result.ok); // gone
    }

    void deleteLineageDirectory()
    {
        db::Connection conn = makeVolume(deepChart());
        fs::create_directories(genealogyFolder(kId) / "ejp");
        const fs::path epj = genealogyFolder(kId) / "ejp" / "卷零一長房.epj";
        std::ofstream(epj) << "x";
        const DeletionResult r =
            deleteEntry(conn, kId, kTable, 1, EntryKind::LineageDirectory, "長房");
        QVERIFY(r.result.ok);
        QCOMPARE(rowNumbers(conn), (QList<int>{10, 11}));
        QCOMPARE(positions(conn), QStringLiteral("10:1 11:2"));
        QVERIFY(!fs::exists(epj));
    }

    void deleteBiographyEntry()
    {
        db::Connection conn = makeVolume({{1, "张三", 0, 0, 1},
                                          {2, "李四", 0, 0, 2},
                                          {3, "王五", 0, 0, 3},
                                          {4, "附记", 2, 0, 0}});
        touchPhoto(2, "李四");
        const DeletionResult r = deleteEntry(conn, kId, kTable, 2, EntryKind::BiographyEntry);
        QVERIFY(r.result.ok);
        QCOMPARE(rowNumbers(conn), (QList<int>{1, 3, 4}));
        QCOMPARE(positions(conn), QStringLiteral("1:1 3:2"));
        QVERIFY(!hasPhoto(kId, kTable, 2, "李四"));
    }

    void failedDeleteKeepsRowsAndFiles()
    {
        db::Connection conn = makeVolume(deepChart());
        touchPhoto(3, "正林");
        // A second connection holds the write lock: the delete cannot begin.
        db::Connection other;
        QVERIFY(other.open(databasePath(kId).string()));
        QVERIFY(other.begin());
        conn.execute("PRAGMA busy_timeout = 50");
        const DeletionResult r = deleteEntry(conn, kId, kTable, 3, EntryKind::Member);
        QVERIFY(!r.result.ok);
        QVERIFY(other.rollback());
        QCOMPARE(rowNumbers(conn).size(), 11);
        QVERIFY(hasPhoto(kId, kTable, 3, "正林"));
    }

    void gridWrites()
    {
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1}});
        // A first edit of a non-name cell creates the row.
        QVERIFY(writeGridCell(conn, kTable, 2, GridParent, "1").ok);
        QCOMPARE(readRow(conn, kTable, 2)->fbh, 1);
        QVERIFY(writeGridCell(conn, kTable, 2, GridName, " 德华 ").ok);
        QCOMPARE(q(readRow(conn, kTable, 2)->mz), QStringLiteral("德华"));
        QVERIFY(writeGridCell(conn, kTable, 2, GridBiography, "他说'好'").ok);
        QCOMPARE(q(readRow(conn, kTable, 2)->js), QStringLiteral("他说'好'"));
        QVERIFY(writeGridCell(conn, kTable, 2, GridRelation, "某長子").ok);
        QCOMPARE(q(readRow(conn, kTable, 2)->fz), QStringLiteral("某長子")); // as typed
        QVERIFY(!writeGridCell(conn, kTable, 2, GridGeneration, "二十").ok);
        QVERIFY(!writeGridCell(conn, kTable, 2, GridGeneration, "").ok);
        QVERIFY(!writeGridCell(conn, kTable, 3, GridName, "  ").ok);
        QVERIFY(!writeGridCell(conn, kTable, 3, GridParent, "abc").ok);
        QCOMPARE(rowNumbers(conn), (QList<int>{1, 2}));
        QVERIFY(!writeGridCell(conn, kTable, 2, GridNumber, "5").ok);
    }
};

QTEST_GUILESS_MAIN(TestEdits)
#include "tst_edits.moc"
