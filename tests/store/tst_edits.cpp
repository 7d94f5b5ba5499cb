/*
 * Exercises the store's editing layer against real genealogy databases. It covers relation phrases
 * and father names, member presets, inserts and modifies, directory inserts and moves, deletions
 * with their photo, xc and epj files, grid cell writes, and the recovery prepareGenealogy runs at
 * the next open. Each test starts from an emptied ZONGPU_HOME, builds one volume with makeVolume
 * and calls the store functions. It then reads rows back through readRow, rowNumbers and
 * positions, and reads files through the photo helpers. Interrupted or refused work is staged with
 * hand-written records, the rename stop hook, a file size limit, or a second connection holding a
 * transaction.
 */
#include "platform/db/Connection.h"
#include "platform/db/LeftoverFiles.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "store/DirectoryEdits.h"
#include "store/EntryDeletion.h"
#include "store/Folders.h"
#include "store/GenealogyRecovery.h"
#include "store/GenealogyStore.h"
#include "store/GridWrites.h"
#include "store/MemberEdits.h"
#include "store/PhotoFiles.h"
#include "store/RowRenames.h"
#include "support/FileSizeLimit.h"
#include "support/QtStrings.h"

#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

using namespace store;
namespace fs = std::filesystem;

using testsupport::q;

namespace
{

// The genealogy id; databasePath and genealogyFolder derive the database file and folder from it
// under ZONGPU_HOME.
const std::string kId = "湖南长沙张氏宗谱百忍堂";
// The one volume table every test writes; makeVolume also lists it in 卷目录.
const std::string kTable = "卷零一";

// One row for makeVolume, in column order bh, mz, fbh, zfbh, sdh, then ph, fz and zf. Aggregate
// initialisation lets a test give only the first five.
struct R {
    int bh;
    const char* mz;
    int fbh;
    int zfbh;
    int sdh;
    // An R that omits the last three gets an empty ph, an empty fz and zf "1".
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
    // Values go in as bound parameters, so names with quotes need no escaping. zhn is always 子
    // here, which the modify presets read back later.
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
    // Directory rows are those with fbh 0. Ordering by sdh and then bh makes two rows at one
    // position show as two entries.
    rs.open("select bh, sdh from 卷零一 where fbh=0 order by sdh, bh");
    QStringList out;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        out << QStringLiteral("%1:%2").arg(rs.integer(0)).arg(rs.integer(1));
    return out.join(QLatin1Char(' '));
}

// Every bh in ascending order. Tests compare it after a refused edit to show that no row was added
// or lost.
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

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A QVERIFY failure inside a helper marks the test failed but returns only from the helper, so the
// caller carries on.
void touchPhoto(int bh, const std::string& name, const std::string& bytes = "GIF89a")
{
    QVERIFY(writePhoto(kId, kTable, bh, name, bytes));
}

// A directory (1) with a chain six levels deep: 2 → 3 → 4 → 5 → 6 → 7, a
// sibling 8 of row 3, and row 9 whose zfbh names 3 but fbh names 8.
std::vector<R> deepChart()
{
    // Directory 1 (position 1) holds the chain 2 (sdh 20) down to 7 (sdh 25), so row 7 is on the
    // sixth level. Row 8 is row 3's sibling, and rows 10 and 11 are directories at positions 2 and
    // 3 that deletions must keep.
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
        // Wiping and recreating the home gives every test a genealogy with no rows, files or
        // records left over from the one before.
        fs::remove_all(m_home.path().toStdString());
        fs::create_directories(m_home.path().toStdString());
        qputenv("ZONGPU_HOME", m_home.path().toUtf8());
    }

    // relationPhrase puts an order word before the relation. 1 or 一 gives 长, 2 or 二 gives 次, and
    // other numbers up to 10 give their numeral. 嗣, 养, 继 and 赘 are used as they are. 之, and any
    // order outside these, gives 之 plus the relation.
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
        // The relation 其他 is written as 女.
        row("其他", "继", "继女");
        row("子", "赘", "赘子");
        // The dialog's first item and the numerals count as the digits.
        row("子", "一", "长子");
        row("女", "一", "长女");
        row("女", "二", "次女");
        row("子", "十", "十子");
        // Orders of no row still tell a son from a daughter.
        row("女", "赘", "之女");
        row("子", "", "之子");
        row("女", "", "之女");
        // 11 and 十一 lie past the covered orders and fall back to 之.
        row("子", "11", "之子");
        row("女", "十一", "之女");
        row("女", "老大", "之女");
    }
    void phrases()
    {
        QFETCH(QString, relation);
        QFETCH(QString, order);
        QFETCH(QString, phrase);
        QCOMPARE(q(relationPhrase(relation.toStdString(), order.toStdString())), phrase);
    }

    // fatherNameFromFz drops a trailing two-character phrase such as 长子, 次女 or 赘子 and keeps what
    // is left, one character or two. Text without such an ending comes back whole.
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

    // On deepChart, row 5 is three levels below level-one row 2 (sdh 23 against 20) and passes.
    // Rows 6 and 7 are four and five levels below and are too deep. A bh with no row gives NoRow,
    // and the directory itself passes.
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
        // Rows 1 and 2 name each other in fbh, so no directory is ever reached. The check must end
        // with NoRow instead of looping, and the descendant search must list row 2 only once.
        db::Connection conn = makeVolume({{1, "甲", 2, 0, 20}, {2, "乙", 1, 0, 21}});
        QCOMPARE(int(checkFiveGenerations(conn, kTable, 1)), int(FiveGenerationCheck::NoRow));
        QCOMPARE(descendantsByFbh(conn, kTable, 1).size(), std::size_t(1)); // row 2, once
    }

    // A sibling's birth order is the next after the selected row's, the
    // numerals counting as their digits; a word counts as 0.
    void siblingOrderFollows_data()
    {
        QTest::addColumn<QString>("ph");
        QTest::addColumn<QString>("next");
        // Each pair holds row 2's stored ph and the order the sibling dialog proposes. 一 counts as
        // 1 and gives 2, 十 gives 11 and 3 gives 4. 嗣 and an empty ph count as 0 and give 1.
        for (const auto& [ph, next] :
             {std::pair{"一", "2"}, {"二", "3"}, {"十", "11"}, {"3", "4"}, {"嗣", "1"}, {"", "1"}})
            QTest::newRow(ph) << QString::fromUtf8(ph) << QString::fromUtf8(next);
    }
    void siblingOrderFollows()
    {
        QFETCH(QString, ph);
        QFETCH(QString, next);
        // R holds raw pointers, so the UTF-8 bytes must stay alive in order until makeVolume has
        // copied them into its insert.
        const QByteArray order = ph.toUtf8();
        db::Connection conn =
            makeVolume({{1, "长房", 0, 0, 1}, {2, "德华", 1, 0, 20, order.constData(), "某长子"}});
        QCOMPARE(q(memberPresets(conn, kTable, 2, MemberDialogMode::InsertSibling).birthOrder),
                 next);
    }

    void presets()
    {
        // Row 3 is row 2's second son (ph 2). Row 4 is row 3's eldest, with zf 0 and fz 林长子, whose
        // father part is a single character.
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1},
                                          {2, "德华", 1, 0, 20, "1", "某长子"},
                                          {3, "正林", 2, 2, 21, "2", "德华次子"},
                                          {4, "明", 3, 3, 22, "1", "林长子", "0"}});
        // A sibling of row 3 copies its fbh, zfbh and sdh (2, 2, 21) and takes its father name
        // from row 2's mz. It proposes order 3 after ph 2 and number 5 after the existing bh 1 to
        // 4, and its name is limited.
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

        // Row 2's zfbh is 0, which names no member row, so no father name is proposed even though
        // its fbh points at directory 1.
        const MemberPresets firstLevel =
            memberPresets(conn, kTable, 2, MemberDialogMode::InsertSibling);
        QCOMPARE(q(firstLevel.fatherName), QString()); // its zfbh names no member row

        // A child of a directory has no generation to derive, so the field is left empty and
        // editable. Parent and true father are the directory's bh.
        const MemberPresets childOfDirectory =
            memberPresets(conn, kTable, 1, MemberDialogMode::InsertChild);
        QCOMPARE(q(childOfDirectory.generation), QString());
        QVERIFY(childOfDirectory.generationEditable);
        QCOMPARE(q(childOfDirectory.fatherName), QString());
        QCOMPARE(q(childOfDirectory.parent), QStringLiteral("1"));
        QCOMPARE(q(childOfDirectory.trueFather), QStringLiteral("1"));

        // A child of row 3 is one generation on (21 + 1 = 22), with row 3's mz as father name and
        // 一 as its order.
        const MemberPresets child = memberPresets(conn, kTable, 3, MemberDialogMode::InsertChild);
        QCOMPARE(q(child.generation), QStringLiteral("22"));
        QCOMPARE(q(child.fatherName), QStringLiteral("正林"));
        QCOMPARE(q(child.birthOrder), QStringLiteral("一"));

        // Modify reads the row back. fz 林长子 loses its phrase to give 林, ph stays as stored and zf
        // 0 shows as deceased. Parent and generation become editable, and the name is not limited.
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
        // Blanks at both ends are dropped and 張 is stored as 张, as the check on mz shows.
        in.name = "  張三 ";
        in.fatherName = "德华";
        in.relation = "女";
        in.birthOrder = "2";
        // fz is built from the father name and relationPhrase(女, 2), giving 德华次女. zfbh comes from
        // trueFather.
        QVERIFY(insertMember(conn, kTable, in).ok);
        auto row = readRow(conn, kTable, 3);
        QVERIFY(row);
        QCOMPARE(q(row->mz), QStringLiteral("张三"));
        QCOMPARE(q(row->fz), QStringLiteral("德华次女"));
        QCOMPARE(row->zfbh, 2);
        QCOMPARE(q(row->zf), QStringLiteral("1"));

        // No phrase carries over from the last member: an order of no row
        // gives the relation's own.
        in.number = "4";
        in.birthOrder = "11";
        QVERIFY(insertMember(conn, kTable, in).ok);
        QCOMPARE(q(readRow(conn, kTable, 4)->fz), QStringLiteral("德华之女"));

        // Refusals write nothing.
        in.number = "4";
        // Each refusal keeps the earlier input, so only the changed field decides. First bh 4 is
        // taken, then the generation is empty, not a number, or out of range.
        QVERIFY(!insertMember(conn, kTable, in).ok); // taken
        in.number = "5";
        in.generation = "";
        QVERIFY(!insertMember(conn, kTable, in).ok);
        in.generation = "2x";
        QVERIFY(!insertMember(conn, kTable, in).ok);
        in.generation = "40000";
        QVERIFY(!insertMember(conn, kTable, in).ok);
        // No refusal has left a row behind.
        QCOMPARE(rowNumbers(conn), (QList<int>{1, 2, 3, 4}));
    }

    // A blank generation reads as empty. 2x and 40000 fail the -32768 to 32767 range, and an empty
    // parent is refused. bh 2 already belongs to 德华.
    void refusedInsertNamesItsReason_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("generation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty generation")
            << QStringLiteral("3") << QStringLiteral("2") << QStringLiteral("")
            << QStringLiteral("图标号（世代号）不能为空，请填入一个整数。");
        QTest::newRow("blank generation")
            << QStringLiteral("3") << QStringLiteral("2") << QStringLiteral("  ")
            << QStringLiteral("图标号（世代号）不能为空，请填入一个整数。");
        QTest::newRow("letters") << QStringLiteral("3") << QStringLiteral("2")
                                 << QStringLiteral("2x")
                                 << QStringLiteral(
                                        "图标号（世代号）“2x”不是 -32768 到 32767 之间的整数。");
        QTest::newRow("too large")
            << QStringLiteral("3") << QStringLiteral("2") << QStringLiteral("40000")
            << QStringLiteral("图标号（世代号）“40000”不是 -32768 到 32767 之间的整数。");
        QTest::newRow("empty parent")
            << QStringLiteral("3") << QStringLiteral("") << QStringLiteral("21")
            << QStringLiteral("父编号不能为空，请填入一个整数。");
        QTest::newRow("number taken")
            << QStringLiteral("2") << QStringLiteral("1") << QStringLiteral("21")
            << QStringLiteral("编号 2 已被另一条记录使用。");
    }
    void refusedInsertNamesItsReason()
    {
        QFETCH(QString, number);
        QFETCH(QString, parent);
        QFETCH(QString, generation);
        QFETCH(QString, reason);
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1}, {2, "德华", 1, 0, 20, "1", ""}});
        MemberInput in;
        in.number = number.toStdString();
        in.parent = parent.toStdString();
        in.trueFather = "2";
        in.generation = generation.toStdString();
        in.name = "明";
        const EditResult r = insertMember(conn, kTable, in);
        QVERIFY(!r.ok);
        QCOMPARE(q(r.error), reason);
        // The refused insert leaves only the two starting rows.
        QCOMPARE(rowNumbers(conn), (QList<int>{1, 2}));
    }

    // Row 3's fz and ph decide the presets. The sibling relation comes from the phrase's last
    // character, or 子 if there is no phrase. The sibling order is ph plus one, with 一 as 1 and
    // with 之 or an empty ph as 0.
    void siblingAndModifyPresets_data()
    {
        QTest::addColumn<QString>("fz");
        QTest::addColumn<QString>("ph");
        QTest::addColumn<QString>("siblingRelation");
        QTest::addColumn<QString>("siblingOrder");
        QTest::addColumn<QString>("modifyFather");
        QTest::newRow("一, no phrase")
            << QStringLiteral("明远") << QStringLiteral("一") << QStringLiteral("子")
            << QStringLiteral("2") << QStringLiteral("明远");
        QTest::newRow("second son")
            << QStringLiteral("明远次子") << QStringLiteral("2") << QStringLiteral("子")
            << QStringLiteral("3") << QStringLiteral("明远");
        QTest::newRow("eldest daughter")
            << QStringLiteral("明远长女") << QStringLiteral("1") << QStringLiteral("女")
            << QStringLiteral("2") << QStringLiteral("明远");
        QTest::newRow("之子") << QStringLiteral("明远之子") << QStringLiteral("之")
                              << QStringLiteral("子") << QStringLiteral("1")
                              << QStringLiteral("明远");
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("子")
                               << QStringLiteral("1") << QStringLiteral("");
    }
    void siblingAndModifyPresets()
    {
        QFETCH(QString, fz);
        QFETCH(QString, ph);
        QFETCH(QString, siblingRelation);
        QFETCH(QString, siblingOrder);
        QFETCH(QString, modifyFather);
        // The strings must outlive makeVolume, because R stores c_str pointers into them.
        const std::string fzText = fz.toStdString();
        const std::string phText = ph.toStdString();
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1},
                                          {2, "明远", 1, 1, 20, "1", "某长子"},
                                          {3, "承志", 2, 2, 21, phText.c_str(), fzText.c_str()}});
        const MemberPresets sibling =
            memberPresets(conn, kTable, 3, MemberDialogMode::InsertSibling);
        QCOMPARE(q(sibling.relation), siblingRelation);
        QCOMPARE(q(sibling.birthOrder), siblingOrder);
        // The sibling's father name comes from row 2's mz, whatever row 3's fz says.
        QCOMPARE(q(sibling.fatherName), QStringLiteral("明远"));
        const MemberPresets child = memberPresets(conn, kTable, 3, MemberDialogMode::InsertChild);
        QCOMPARE(q(child.relation), QStringLiteral("子"));
        QCOMPARE(q(child.birthOrder), QStringLiteral("一"));
        const MemberPresets modify = memberPresets(conn, kTable, 3, MemberDialogMode::ModifyMember);
        // Modify shows the stored zhn, so it reads 子 even where fz names a daughter.
        QCOMPARE(q(modify.relation), QStringLiteral("子")); // the stored zhn
        QCOMPARE(q(modify.birthOrder), ph);
        QCOMPARE(q(modify.fatherName), modifyFather);
    }

    // Presets read from a row and written straight back through modifyMember must rebuild the same
    // fz: 德华 or 华, plus 长子 from relation 子 and order 1.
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
        // zhn, ph and zfbh also survive the round trip. zfbh stays 1 even though the input leaves
        // trueFather unset.
        QCOMPARE(q(row->zhn), QStringLiteral("子"));
        QCOMPARE(q(row->ph), QStringLiteral("1"));
        QCOMPARE(row->zfbh, 1);
    }

    void photoFollowsRename()
    {
        db::Connection conn =
            makeVolume({{1, "长房", 0, 0, 1}, {2, "正林", 1, 1, 20, "1", "某长子"}});
        // The photo is seeded under the old name with known bytes, so later reads show whether the
        // bytes moved.
        touchPhoto(2, "正林", "JPEG-BYTES");
        MemberInput in;
        in.parent = "1";
        in.generation = "20";
        in.name = "正森";
        in.relation = "子";
        in.birthOrder = "1";
        // modifyMember renames row 2's photo from 正林 to 正森 along with the row, and the bytes go
        // with it.
        QVERIFY(modifyMember(conn, kId, kTable, 2, in).ok);
        QVERIFY(!hasPhoto(kId, kTable, 2, "正林"));
        QCOMPARE(q(readPhoto(kId, kTable, 2, "正森")), QStringLiteral("JPEG-BYTES"));

        // renameDirectory, applied to row 2, moves the photo to the new name as well.
        QVERIFY(renameDirectory(conn, kId, kTable, 2, "正木", "20").ok);
        QVERIFY(hasPhoto(kId, kTable, 2, "正木"));

        // A file already bearing the new name is never replaced: the rename
        // is refused with the reason, and nothing changes.
        QVERIFY(writePhoto(kId, kTable, 2, "正水", "OTHER"));
        const EditResult refused = renameDirectory(conn, kId, kTable, 2, "正水", "20");
        QVERIFY(!refused.ok);
        QVERIFY2(q(refused.error).contains(QStringLiteral("已存在")), refused.error.c_str());
        QVERIFY2(q(refused.error).endsWith(QStringLiteral("记录未作任何修改。")),
                 refused.error.c_str());
        // The row keeps 正木, the 正水 file keeps its own bytes, and 正木's photo is untouched.
        QCOMPARE(q(readRow(conn, kTable, 2)->mz), QStringLiteral("正木"));
        QCOMPARE(q(readPhoto(kId, kTable, 2, "正水")), QStringLiteral("OTHER"));
        QCOMPARE(q(readPhoto(kId, kTable, 2, "正木")), QStringLiteral("JPEG-BYTES"));

        // A failed modify keeps the photo's name.
        in.parent = "x";
        // Parent x is not an integer, so the modify is refused and the photo keeps the name 正木.
        QVERIFY(!modifyMember(conn, kId, kTable, 2, in).ok);
        QVERIFY(hasPhoto(kId, kTable, 2, "正木"));
    }

    // proposedDirectoryPosition turns the selected bh into the position a new directory would
    // take, the one after the selected directory. An empty volume with nothing selected proposes
    // 1.
    void insertDirectories()
    {
        db::Connection conn = makeVolume({});
        int after = 0;
        QCOMPARE(proposedDirectoryPosition(conn, kTable, 0, after), 1);
        QVERIFY(insertDirectory(conn, kTable, 1, "长房", 1).ok);
        // Selecting 1 proposes 2 and selecting 2 proposes 3, which builds positions 1 to 3.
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
        // A directory row gets fbh and zfbh 0.
        const auto row = readRow(conn, kTable, 4);
        QCOMPARE(row->fbh, 0);
        QCOMPARE(row->zfbh, 0);
        // A member selected: after its chart's directory.
        conn.execute("insert into 卷零一 (bh,mz,fbh,sdh) values (5,'德华',1,20)");
        // Member 5 lies under directory 1 at position 1, so the proposal is 2.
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
        // Selecting 2 proposes 3 and stores 2 in after, which the next call reads.
        QCOMPARE(proposedDirectoryPosition(conn, kTable, 2, after), 3);
        QCOMPARE(after, 2);
        // With nothing selected and after at 2, the proposal is 3 again.
        QCOMPARE(proposedDirectoryPosition(conn, kTable, 0, after), 3);
        after = 40; // kept from a longer volume
        // after 40 is past the three directories, so the proposal stops at 4, one past the last.
        QCOMPARE(proposedDirectoryPosition(conn, kTable, 0, after), 4);
    }

    void failedInsertLeavesPositions()
    {
        db::Connection conn =
            makeVolume({{1, "长房", 0, 0, 1}, {2, "二房", 0, 0, 2}, {3, "三房", 0, 0, 3}});
        // positions stays unchanged, which shows that the shift made before the failing insert was
        // undone.
        QVERIFY(!insertDirectory(conn, kTable, 3, "重号", 2).ok); // bh taken: fails after the shift
        QCOMPARE(positions(conn), QStringLiteral("1:1 2:2 3:3"));
        // A name with an apostrophe is stored as typed, and the insert at position 2 now succeeds.
        QVERIFY(insertDirectory(conn, kTable, 4, "它's", 2).ok);
        QCOMPARE(q(readRow(conn, kTable, 4)->mz), QStringLiteral("它's"));
    }

    void moves()
    {
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1},
                                          {2, "二房", 0, 0, 2},
                                          {3, "三房", 0, 0, 3},
                                          {4, "德华", 1, 0, 20}});
        // Moving down swaps positions with the next directory, and moving up swaps them back.
        QVERIFY(moveDirectory(conn, kTable, 1, MoveDirection::Down).ok);
        QCOMPARE(positions(conn), QStringLiteral("2:1 1:2 3:3"));
        QVERIFY(moveDirectory(conn, kTable, 1, MoveDirection::Up).ok);
        QCOMPARE(positions(conn), QStringLiteral("1:1 2:2 3:3"));
        QVERIFY(moveDirectory(conn, kTable, 1, MoveDirection::Up).ok);   // first: nothing
        QVERIFY(moveDirectory(conn, kTable, 3, MoveDirection::Down).ok); // last: nothing
        // A member row is not a directory. The move still reports ok, and the row's sdh 20 stays.
        QVERIFY(moveDirectory(conn, kTable, 4, MoveDirection::Up).ok);   // a member: nothing
        QCOMPARE(positions(conn), QStringLiteral("1:1 2:2 3:3"));
        QCOMPARE(readRow(conn, kTable, 4)->sdh, 20);
    }

    void deleteMemberBranch()
    {
        db::Connection conn = makeVolume(deepChart());
        // Rows 3 to 7 get photos under their own mz, and row 8's photo must survive.
        for (int bh = 3; bh <= 7; ++bh)
            touchPhoto(bh, readRow(conn, kTable, bh)->mz);
        touchPhoto(8, "正平");
        // An xc file for row 4, named by table, bh and mz joined, with .exe.
        const fs::path xc = genealogyFolder(kId) / "xc" / "卷零一4明才.exe";
        std::ofstream(xc) << "x";
        const DeletionResult r = deleteEntry(conn, kId, kTable, 3, EntryKind::Member);
        QVERIFY(r.result.ok);
        QCOMPARE(r.rowsDeleted, 5); // 3 and four levels below, the sixth level (7) too
        // Row 9 stays even though its zfbh names 3. Descent follows fbh, and row 9's fbh is 8.
        QCOMPARE(rowNumbers(conn), (QList<int>{1, 2, 8, 9, 10, 11}));
        const std::vector<std::pair<int, std::string>> gone{
            {3, "正林"}, {4, "明才"}, {5, "光贵"}, {6, "远清"}, {7, "世云"}};
        for (const auto& [bh, name] : gone)
            QVERIFY(!hasPhoto(kId, kTable, bh, name));
        QVERIFY(!fs::exists(xc));
        QVERIFY(hasPhoto(kId, kTable, 8, "正平")); // the sibling keeps its photo
        // Six files: the five photos and the xc file.
        QCOMPARE(int(r.filesDeleted.size()), 6);
        // A member deletion leaves the directories' positions as they were.
        QCOMPARE(positions(conn), QStringLiteral("1:1 10:2 11:3"));
    }

    void deleteFirstLevelTakesEveryLevelBelow()
    {
        db::Connection conn = makeVolume(deepChart());
        // Deleting level-one row 2 takes rows 2 to 9, eight in all, including 8 and 9 below it.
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
        // The epj file lives in ejp and is named by table and name.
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
        // Every fbh-0 row is an entry here; row 4 points at entry 2 through fbh.
        db::Connection conn = makeVolume({{1, "张三", 0, 0, 1},
                                          {2, "李四", 0, 0, 2},
                                          {3, "王五", 0, 0, 3},
                                          {4, "附记", 2, 0, 0}});
        touchPhoto(2, "李四");
        const DeletionResult r = deleteEntry(conn, kId, kTable, 2, EntryKind::BiographyEntry);
        QVERIFY(r.result.ok);
        // Only entry 2 goes. Row 4 stays, and entry 3 moves from position 3 to 2.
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
        // The second connection's open transaction comes first. The busy timeout makes the
        // delete's connection wait at most 50 ms before it gives up.
        QVERIFY(other.begin());
        conn.execute("PRAGMA busy_timeout = 50");
        const DeletionResult r = deleteEntry(conn, kId, kTable, 3, EntryKind::Member);
        QVERIFY(!r.result.ok);
        QVERIFY(other.rollback());
        // All 11 rows and row 3's photo remain after the refused delete.
        QCOMPARE(rowNumbers(conn).size(), 11);
        QVERIFY(hasPhoto(kId, kTable, 3, "正林"));
    }

    void gridWrites()
    {
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1}});
        // A first edit of a non-name cell creates the row.
        QVERIFY(writeGridCell(conn, kId, kTable, 2, GridParent, "1").ok);
        QCOMPARE(readRow(conn, kTable, 2)->fbh, 1);
        // The name is trimmed before it is stored.
        QVERIFY(writeGridCell(conn, kId, kTable, 2, GridName, " 德华 ").ok);
        QCOMPARE(q(readRow(conn, kTable, 2)->mz), QStringLiteral("德华"));
        // A quote inside the text is stored as typed.
        QVERIFY(writeGridCell(conn, kId, kTable, 2, GridBiography, "他说'好'").ok);
        QCOMPARE(q(readRow(conn, kTable, 2)->js), QStringLiteral("他说'好'"));
        QVERIFY(writeGridCell(conn, kId, kTable, 2, GridRelation, "某長子").ok);
        QCOMPARE(q(readRow(conn, kTable, 2)->fz), QStringLiteral("某長子")); // as typed
        // sdh takes digits only, so 二十 and an empty cell are refused.
        QVERIFY(!writeGridCell(conn, kId, kTable, 2, GridGeneration, "二十").ok);
        QVERIFY(!writeGridCell(conn, kId, kTable, 2, GridGeneration, "").ok);
        // A blank name and a non-numeric parent on row 3 are refused and create no row, as
        // rowNumbers shows.
        QVERIFY(!writeGridCell(conn, kId, kTable, 3, GridName, "  ").ok);
        QVERIFY(!writeGridCell(conn, kId, kTable, 3, GridParent, "abc").ok);
        QCOMPARE(rowNumbers(conn), (QList<int>{1, 2}));
        // bh itself cannot be written through a cell.
        QVERIFY(!writeGridCell(conn, kId, kTable, 2, GridNumber, "5").ok);
    }

    // A delete killed after its commit leaves a record of the files to
    // remove; the next open removes those whose rows are gone and keeps the
    // files of rows that are still there (a delete that never committed).
    void removalsOfAnInterruptedDeleteFinishAtTheNextOpen()
    {
        db::Connection conn = makeVolume(deepChart());
        // Rows 3, 4, 5 and 8 get photos; row 6 gets none.
        for (int bh : {3, 4, 5, 8})
            touchPhoto(bh, readRow(conn, kTable, bh)->mz);
        std::vector<RowFile> files;
        for (int bh : {3, 4, 5})
            files.push_back({bh, readRow(conn, kTable, bh)->mz,
                             photoFileName(kId, kTable, bh, readRow(conn, kTable, bh)->mz)});
        files.push_back({8, "正平", photoFileName(kId, kTable, 8, "正平")});
        // Escapes from the genealogy folder are never followed.
        const fs::path outside = genealogyFolder(kId).parent_path() / "outside.jpg";
        std::ofstream(outside) << "keep";
        // A path for deleted row 6 that climbs out of the genealogy folder through two .. steps.
        files.push_back({6, "远清", genealogyFolder(kId) / "xp" / ".." / ".." / "outside.jpg"});
        // The record is written before the rows go, as a delete writes it before its commit.
        const fs::path record = recordPendingRemovals(kId, kTable, files);
        QVERIFY(!record.empty());
        // Deleting rows 3 to 6 stands for a committed delete. Row 8 remains, so its file must
        // stay.
        QVERIFY(conn.execute("DELETE FROM 卷零一 WHERE bh IN (3,4,5,6)")); // 8 stays
        // Closing lets prepareGenealogy reopen the database as the next run would.
        conn.close();

        // prepareGenealogy removes the listed files whose rows are gone, leaves outside.jpg and
        // row 8's photo, and deletes the record.
        QVERIFY(prepareGenealogy(kId));
        for (int bh : {3, 4, 5})
            QVERIFY(!fs::exists(files[std::size_t(bh - 3)].file));
        QVERIFY(hasPhoto(kId, kTable, 8, "正平"));
        QVERIFY(fs::exists(outside));
        QVERIFY(!fs::exists(record));
    }

    // A rename stopped as a kill would stop it, at each point between its
    // steps, through each of the three edits that rename: after the next
    // open the photo bears the name the row has, and no record is left.
    void interruptedRenameIsFinishedAtTheNextOpen_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("stop");
        QTest::addColumn<QString>("nameAfter");
        const QString before = QStringLiteral("正林"), after = QStringLiteral("正森");
        // For each edit, the stop point decides the name left behind. Stopped before the commit,
        // the row keeps 正林 and the photo must bear that name again. After the commit, or not
        // stopped at all, both bear 正森.
        for (const char* edit : {"member", "directory", "grid"}) {
            // Returns the new row so the caller can stream the stop point and the expected name
            // onto it.
            const auto row = [edit](const char* point) -> QTestData& {
                return QTest::newRow((std::string(edit) + " " + point).c_str())
                       << QString::fromUtf8(edit);
            };
            row("after the record") << int(testing::RenameStop::AfterRecord) << before;
            row("after the photo rename") << int(testing::RenameStop::AfterPhotoRename) << before;
            row("after the commit") << int(testing::RenameStop::AfterCommit) << after;
            row("not stopped") << int(testing::RenameStop::None) << after;
        }
    }

    void interruptedRenameIsFinishedAtTheNextOpen()
    {
        QFETCH(QString, edit);
        QFETCH(int, stop);
        QFETCH(QString, nameAfter);
        db::Connection conn =
            makeVolume({{1, "长房", 0, 0, 1}, {2, "正林", 1, 1, 20, "1", "某长子"}});
        touchPhoto(2, "正林", "JPEG-BYTES");
        // The hook makes the edit stop at the chosen step. The edit's result is not checked, only
        // the state after reopening.
        testing::setRenameStop(testing::RenameStop(stop));
        if (edit == u"member") {
            MemberInput in;
            in.parent = "1";
            in.generation = "20";
            in.name = "正森";
            in.relation = "子";
            in.birthOrder = "1";
            modifyMember(conn, kId, kTable, 2, in);
        } else if (edit == u"directory") {
            renameDirectory(conn, kId, kTable, 2, "正森", "20");
        } else {
            writeGridCell(conn, kId, kTable, 2, GridName, "正森");
        }
        // Cleared so that later tests run their edits to the end.
        testing::setRenameStop(testing::RenameStop::None);
        conn.close(); // the killed process's connection goes with it

        QVERIFY(prepareGenealogy(kId));
        conn.open(databasePath(kId).string());
        const std::string name = readRow(conn, kTable, 2)->mz;
        QCOMPARE(q(name), nameAfter);
        QCOMPARE(q(readPhoto(kId, kTable, 2, name)), QStringLiteral("JPEG-BYTES"));
        // Exactly one file is in xp, so no copy under the other name is left.
        QCOMPARE(int(std::distance(fs::directory_iterator(genealogyFolder(kId) / "xp"),
                                   fs::directory_iterator())),
                 1);
        // No .rename- record is left in the genealogy folder.
        for (const auto& entry : fs::directory_iterator(genealogyFolder(kId)))
            QVERIFY2(entry.path().filename().string().rfind(".rename-", 0) != 0,
                     entry.path().c_str());
    }

    // A rename record cut short, or naming no row or no volume, goes without
    // touching a photo.
    void unusableRenameRecordsGo()
    {
        // The three records are one cut two bytes short, one for a missing bh 9, and one whose
        // volume name climbs out through "..". After the next open all three are gone, and the
        // photo still bears 正林.
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1}, {2, "正林", 1, 1, 20}});
        touchPhoto(2, "正林");
        const fs::path cut = recordPendingRename(kId, kTable, 2, "正森", "正林");
        fs::resize_file(cut, fs::file_size(cut) - 2);
        const fs::path noRow = recordPendingRename(kId, kTable, 9, "正林", "正森");
        const fs::path noVolume = recordPendingRename(kId, "../卷零一", 2, "正森", "正林");
        conn.close();
        QVERIFY(prepareGenealogy(kId));
        QVERIFY(hasPhoto(kId, kTable, 2, "正林"));
        for (const fs::path& record : {cut, noRow, noVolume})
            QVERIFY2(!fs::exists(record), record.c_str());
    }

    // A record acts only on the files of the row it names. Photo names join
    // table, number and name without a separator, so a name that begins with
    // digits ("0光福" for row 2) spells another row's file (row 20's); such a
    // record, or one listing another row's file, leaves that file as it is.
    void recordsNeverReachAnotherRowsFiles_data()
    {
        QTest::addColumn<QString>("record"); // "rename" or "removals"
        QTest::addColumn<int>("bh");
        QTest::addColumn<QString>("name");  // rename: the old name; removals: the row's
        QTest::addColumn<QString>("other"); // rename: the new name; removals: the file listed
        QTest::addColumn<QString>("victim");
        // Row 20's photo; "卷零一" + "2" + "0光福" spells the same file name.
        const QString photo20 = QStringLiteral("xp/卷零一20光福.jpg");
        QTest::newRow("rename from a name running into the number")
            << QStringLiteral("rename") << 2 << QStringLiteral("0光福") << QStringLiteral("正林")
            << photo20;
        QTest::newRow("rename to a name running into the number")
            << QStringLiteral("rename") << 2 << QStringLiteral("正林") << QStringLiteral("0光福")
            << photo20;
        // Row 3 under the name 1明才 would reach 卷零一31明才.jpg, row 31's photo. The xc row below is
        // the same case for the .exe.
        QTest::newRow("removal of a name running into the number")
            << QStringLiteral("removals") << 3 << QStringLiteral("1明才")
            << QStringLiteral("xp/卷零一31明才.jpg") << QStringLiteral("xp/卷零一31明才.jpg");
        QTest::newRow("removal of an xc file running into the number")
            << QStringLiteral("removals") << 3 << QStringLiteral("1明才")
            << QStringLiteral("xc/卷零一31明才.exe") << QStringLiteral("xc/卷零一31明才.exe");
        // Row 5 does not exist, but the file listed belongs to row 20.
        QTest::newRow("removal listing another row's photo")
            << QStringLiteral("removals") << 5 << QStringLiteral("德华") << photo20 << photo20;
        // Row 20 still exists, so its listed file stays.
        QTest::newRow("removal of a row that is still there")
            << QStringLiteral("removals") << 20 << QStringLiteral("光福") << photo20 << photo20;
        // There is no row 9, but the listed epj file carries 长房, and directory 1 still bears that
        // name.
        QTest::newRow("removal of a directory's epj file")
            << QStringLiteral("removals") << 9 << QStringLiteral("长房")
            << QStringLiteral("ejp/卷零一长房.epj") << QStringLiteral("ejp/卷零一长房.epj");
    }

    void recordsNeverReachAnotherRowsFiles()
    {
        QFETCH(QString, record);
        QFETCH(int, bh);
        QFETCH(QString, name);
        QFETCH(QString, other);
        QFETCH(QString, victim);
        // Rows 20 and 31 are the rows whose files a misread name would reach.
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1},
                                          {2, "正林", 1, 1, 20},
                                          {20, "光福", 1, 1, 20},
                                          {31, "明才", 1, 1, 20}});
        const fs::path folder = genealogyFolder(kId);
        const fs::path target = folder / victim.toStdString();
        fs::create_directories(target.parent_path());
        std::ofstream(target) << "ANOTHER ROW'S";
        const fs::path written =
            record == u"rename"
                ? recordPendingRename(kId, kTable, bh, name.toStdString(), other.toStdString())
                : recordPendingRemovals(kId, kTable,
                                        {{bh, name.toStdString(), folder / other.toStdString()}});
        QVERIFY(!written.empty());
        conn.close();

        QVERIFY(prepareGenealogy(kId));
        // The other row's file still holds its marker, no 正林 photo has appeared for row 2, and the
        // record is gone.
        QCOMPARE(q(readFile(target)), QStringLiteral("ANOTHER ROW'S"));
        QVERIFY(!hasPhoto(kId, kTable, 2, "正林"));
        QVERIFY(!fs::exists(written));
    }

    // The files of the rows a removal record names go when those rows are
    // gone, a directory's epj file under its name in either text mode too.
    void removalRecordsRemoveTheirRowsFiles()
    {
        // Row 2 is an fbh-0 row named 刘汉, and its epj file is made under the form 劉漢.
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1}, {2, "刘汉", 0, 0, 2}});
        const fs::path folder = genealogyFolder(kId);
        fs::create_directories(folder / "ejp");
        // One photo, one xc file and one epj file, all listed for row 2.
        const std::vector<RowFile> files{{2, "刘汉", photoFileName(kId, kTable, 2, "刘汉")},
                                         {2, "刘汉", xcFileName(kId, kTable, 2, "刘汉")},
                                         {2, "刘汉", epjFileName(kId, kTable, "劉漢")}};
        for (const RowFile& f : files)
            std::ofstream(f.file) << "gone with its row";
        const fs::path written = recordPendingRemovals(kId, kTable, files);
        // Deleting row 2 stands for the committed delete.
        QVERIFY(conn.execute("DELETE FROM 卷零一 WHERE bh=2"));
        conn.close();
        QVERIFY(prepareGenealogy(kId));
        for (const RowFile& f : files)
            QVERIFY2(!fs::exists(f.file), f.file.c_str());
        QVERIFY(!fs::exists(written));
    }

    // A record cut short by the crash (before the commit) removes nothing
    // and goes.
    void cutRecordRemovesNothing()
    {
        db::Connection conn = makeVolume(deepChart());
        touchPhoto(3, "正林");
        const fs::path record = recordPendingRemovals(
            kId, kTable, {{3, "正林", photoFileName(kId, kTable, 3, "正林")}});
        QVERIFY(!record.empty());
        QVERIFY(conn.execute("DELETE FROM 卷零一 WHERE bh=3")); // as if it had committed
        // Cutting two bytes off the end stands for a write stopped by the crash. Even though row 3
        // is gone, the cut record removes nothing.
        fs::resize_file(record, fs::file_size(record) - 2);
        // An empty .removals-empty file must also be cleared at the next open.
        std::ofstream(genealogyFolder(kId) / ".removals-empty");
        conn.close();
        QVERIFY(prepareGenealogy(kId));
        QVERIFY(hasPhoto(kId, kTable, 3, "正林"));
        QVERIFY(!fs::exists(record));
        QVERIFY(!fs::exists(genealogyFolder(kId) / ".removals-empty"));
    }

    void deleteLeavesNoRecord()
    {
        db::Connection conn = makeVolume(deepChart());
        touchPhoto(4, "明才");
        // After a successful delete, no .removals- record remains.
        QVERIFY(deleteEntry(conn, kId, kTable, 3, EntryKind::Member).result.ok);
        QVERIFY(!hasPhoto(kId, kTable, 4, "明才"));
        for (const auto& entry : fs::directory_iterator(genealogyFolder(kId)))
            QVERIFY2(entry.path().filename().string().rfind(".removals-", 0) != 0,
                     entry.path().c_str());
    }

    // Temporary files that no process holds the lock of go at the next open,
    // whatever process id their names carry; one whose lock is held stays.
    void temporaryFilesOfDeadProcessesGo()
    {
        makeVolume({});
        const fs::path folder = genealogyFolder(kId);
        const fs::path xp = folder / "xp";
        const fs::path output = folder / "传记竖排";
        fs::create_directories(output);
        // These are leftovers no live process locks: a photo temp naming a process id that cannot
        // be live, one naming this very process, a .db.new file, and a dot-named xlsx save with a
        // six-character suffix.
        const std::vector<fs::path> dead{
            xp / "卷零一3正林.jpg.tmp999999999",
            xp / ("卷零一5正德.jpg.tmp" + std::to_string(::getpid())),
            folder / "test.db.new999999999",
            output / ".卷零一.xlsx.Ab12Cd",
        };
        // Kept are the two files held open below, the finished workbook, and a dot name whose
        // suffix does not look like a save's.
        const std::vector<fs::path> kept{
            xp / "卷零一4明才.jpg.tmp1",    // held by a live writer
            output / ".卷零二.xlsx.Xy34Zw", // held by a live save
            output / "卷零一.xlsx",
            output / ".卷零一.xlsx.tooLong1", // not a save's name
        };
        for (const fs::path& file : dead)
            std::ofstream(file) << "half";
        for (const fs::path& file : kept)
            std::ofstream(file) << "in use";
        // Open descriptors on the first two kept files. lockInUse must report both in use before
        // the next open runs.
        const int writer = ::open(kept[0].c_str(), O_RDONLY | O_CLOEXEC);
        const int save = ::open(kept[1].c_str(), O_RDONLY | O_CLOEXEC);
        QVERIFY(db::lockInUse(writer));
        QVERIFY(db::lockInUse(save));
        QVERIFY(prepareGenealogy(kId));
        for (const fs::path& file : dead)
            QVERIFY2(!fs::exists(file), file.c_str());
        for (const fs::path& file : kept)
            QVERIFY2(fs::exists(file), file.c_str());
        ::close(writer);
        ::close(save);
        // Once both descriptors are closed, finishInterruptedWork is expected to report 2, the two
        // temporaries just released.
        QCOMPARE(finishInterruptedWork(kId), 2);
    }

    // A database with damaged data pages (header intact) is refused and not
    // written.
    // An output folder that is a link to a folder elsewhere is cleaned as
    // well, one level deep, and no link inside it is followed.
    void deadSavesGoUnderALinkedOutputFolder()
    {
        makeVolume({});
        // The output folder 传记竖排 becomes a link to a folder outside the genealogy, which has a
        // subfolder 旧稿.
        const fs::path elsewhere = fs::path(m_home.path().toStdString()) / "移动硬盘" / "传记";
        fs::create_directories(elsewhere / "旧稿");
        fs::create_directory_symlink(elsewhere, genealogyFolder(kId) / "传记竖排");
        const fs::path notes = fs::path(m_home.path().toStdString()) / "notes.txt";
        std::ofstream(notes) << "keep";
        const fs::path dead = elsewhere / ".卷零一.xlsx.Ab12Cd";
        const fs::path live = elsewhere / ".卷零二.xlsx.Xy34Zw";
        const fs::path deeper = elsewhere / "旧稿" / ".卷零一.xlsx.Qr56St";
        for (const fs::path& file : {dead, live, deeper})
            std::ofstream(file) << "half of a workbook";
        // A link named like a dead save, pointing at notes.txt outside the genealogy.
        fs::create_symlink(notes, elsewhere / ".卷零三.xlsx.Uv78Wx");
        const int save = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
        QVERIFY(db::lockInUse(save));
        // Only the dead save directly inside the linked folder goes. The held save, the one in 旧稿
        // and the link itself stay, and notes.txt is untouched.
        QVERIFY(prepareGenealogy(kId));
        QVERIFY(!fs::exists(dead));
        QVERIFY(fs::exists(live));
        QVERIFY(fs::exists(deeper));
        QVERIFY(fs::is_symlink(elsewhere / ".卷零三.xlsx.Uv78Wx"));
        QVERIFY(fs::exists(notes));
        ::close(save);
    }

    // A write the disk refuses (here: past the file size limit) changes
    // nothing, and the message says in Chinese why and that nothing changed.
    void refusedWritesSayWhyAndChangeNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("photo") << QStringLiteral("photo") << QStringLiteral("文件超出允许的大小");
        QTest::newRow("delete") << QStringLiteral("delete")
                                << QStringLiteral("无法在宗谱文件夹中记下要删除的文件"
                                                  "（文件超出允许的大小），没有删除任何记录。");
        QTest::newRow("rename") << QStringLiteral("rename")
                                << QStringLiteral("无法在宗谱文件夹中记下照片改名"
                                                  "（文件超出允许的大小），记录未作任何修改。");
    }

    void refusedWritesSayWhyAndChangeNothing()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        db::Connection conn = makeVolume(deepChart());
        touchPhoto(3, "正林", "OLD-PHOTO");
        std::string error;
        {
            // FileSizeLimit(0) allows no bytes to be written while it is in scope. It ends at the
            // closing brace, before the checks.
            const testsupport::FileSizeLimit full(0);
            if (what == u"photo") {
                // A 4096-byte photo cannot be written, and the reason lands in error.
                QVERIFY(!writePhoto(kId, kTable, 3, "正林", std::string(4096, 'J'), &error));
            } else if (what == u"delete") {
                // The delete fails while writing its removals record, before any row goes.
                error = deleteEntry(conn, kId, kTable, 3, EntryKind::Member).result.error;
            } else {
                MemberInput in;
                in.parent = "2";
                in.generation = "2";
                in.name = "正森";
                in.relation = "子";
                in.birthOrder = "1";
                // The rename from 正林 to 正森 fails while writing its rename record.
                error = modifyMember(conn, kId, kTable, 3, in).error;
            }
        }
        QCOMPARE(q(error), message);
        // All 11 rows, row 3's name and its old photo bytes remain. xp holds a single file, so no
        // partial temporary is left.
        QCOMPARE(rowNumbers(conn).size(), 11);
        QCOMPARE(q(readRow(conn, kTable, 3)->mz), QStringLiteral("正林"));
        QCOMPARE(q(readPhoto(kId, kTable, 3, "正林")), QStringLiteral("OLD-PHOTO"));
        QCOMPARE(int(std::distance(fs::directory_iterator(genealogyFolder(kId) / "xp"),
                                   fs::directory_iterator())),
                 1);
    }

    void damagedDatabaseIsRefused()
    {
        {
            // Three hundred extra rows, each with 300 characters of js, grow the file past 40000
            // bytes so that its middle lies in data pages. The block's end closes the connection.
            db::Connection conn = makeVolume(deepChart());
            for (int bh = 100; bh < 400; ++bh)
                conn.execute("insert into 卷零一 (bh,mz,js) values (?,?,?)",
                             {sqlNumber(bh), db::Value(std::string("名")),
                              db::Value(std::string(300, 'x'))});
        }
        const std::string path = databasePath(kId).string();
        QVERIFY2(fs::file_size(path) > 40000, std::to_string(fs::file_size(path)).c_str());
        {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            // 3000 junk bytes written at the file's middle damage data pages and leave the header
            // at the start.
            f.seekp(std::streamoff(fs::file_size(path) / 2));
            const std::string junk(3000, char(0xA5));
            f.write(junk.data(), std::streamsize(junk.size()));
        }
        std::ifstream in(path, std::ios::binary);
        // The bytes before the open, compared afterwards to show nothing was written.
        const std::string before((std::istreambuf_iterator<char>(in)), {});
        std::string why;
        // prepareGenealogy refuses with a reason that starts 数据库文件已损坏.
        QVERIFY(!prepareGenealogy(kId, &why));
        QVERIFY2(q(why).startsWith(QStringLiteral("数据库文件已损坏")), why.c_str());
        std::ifstream again(path, std::ios::binary);
        QCOMPARE(std::string((std::istreambuf_iterator<char>(again)), {}) == before, true);
    }

    void gridRenameMovesThePhoto()
    {
        db::Connection conn = makeVolume({{1, "长房", 0, 0, 1}, {2, "正林", 1, 1, 20}});
        touchPhoto(2, "正林", "JPEG-BYTES");
        // The trailing blank is trimmed, and the photo moves from 正林 to 正森.
        QVERIFY(writeGridCell(conn, kId, kTable, 2, GridName, "正森 ").ok);
        QVERIFY(!hasPhoto(kId, kTable, 2, "正林"));
        QCOMPARE(q(readPhoto(kId, kTable, 2, "正森")), QStringLiteral("JPEG-BYTES"));
    }

    // Too long a text is refused in words naming the field, before any write.
    void tooLongTextsNameTheField_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        // The limits the messages name: mz 50, fz 8, zf 1 and ph 2 characters.
        QTest::newRow("grid name")
            << QStringLiteral("grid mz") << QStringLiteral("名字不能超过50个字");
        QTest::newRow("grid fz") << QStringLiteral("grid fz")
                                 << QStringLiteral("父名不能超过8个字");
        QTest::newRow("grid zf") << QStringLiteral("grid zf")
                                 << QStringLiteral("在否不能超过1个字");
        QTest::newRow("member fz")
            << QStringLiteral("member fz") << QStringLiteral("父名不能超过8个字");
        QTest::newRow("member ph")
            << QStringLiteral("member ph") << QStringLiteral("排行不能超过2个字");
        QTest::newRow("new member")
            << QStringLiteral("insert") << QStringLiteral("名字不能超过50个字");
        QTest::newRow("directory")
            << QStringLiteral("directory") << QStringLiteral("名字不能超过50个字");
    }
    void tooLongTextsNameTheField()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        db::Connection conn =
            makeVolume({{1, "长房", 0, 0, 1}, {2, "正林", 1, 1, 20, "1", "某长子"}});
        MemberInput in;
        in.parent = "1";
        in.generation = "20";
        in.name = "正森";
        in.relation = "子";
        in.birthOrder = "1";
        EditResult r;
        // 51 letters pass mz's 50. 某某某某某某某长子 is nine characters, one past fz's 8, and "10" is two,
        // past zf's 1.
        if (what == QStringLiteral("grid mz"))
            r = writeGridCell(conn, kId, kTable, 2, GridName, std::string(51, 'a'));
        else if (what == QStringLiteral("grid fz"))
            r = writeGridCell(conn, kId, kTable, 2, GridRelation, "某某某某某某某长子");
        else if (what == QStringLiteral("grid zf"))
            r = writeGridCell(conn, kId, kTable, 2, GridLiving, "10");
        else if (what == QStringLiteral("member fz")) {
            // Seven characters plus 长子, from relation 子 and order 1, make a nine-character fz.
            in.fatherName = "某某某某某某某";
            r = modifyMember(conn, kId, kTable, 2, in);
        } else if (what == QStringLiteral("member ph")) {
            // "123" is three characters, past ph's 2.
            in.birthOrder = "123";
            r = modifyMember(conn, kId, kTable, 2, in);
        } else if (what == QStringLiteral("insert")) {
            in.number = "3";
            in.trueFather = "1";
            in.name = std::string(51, 'b');
            r = insertMember(conn, kTable, in);
        } else {
            // 60 characters pass mz's 50.
            r = renameDirectory(conn, kId, kTable, 1, std::string(60, 'c'), "1");
        }
        QVERIFY(!r.ok);
        QCOMPARE(q(r.error), message);
        // The refusal leaves the rows and their mz and fz as makeVolume wrote them.
        QCOMPARE(rowNumbers(conn), (QList<int>{1, 2}));
        QCOMPARE(q(readRow(conn, kTable, 2)->mz), QStringLiteral("正林"));
        QCOMPARE(q(readRow(conn, kTable, 2)->fz), QStringLiteral("某长子"));
        QCOMPARE(q(readRow(conn, kTable, 1)->mz), QStringLiteral("长房"));
    }
};

QTEST_GUILESS_MAIN(TestEdits)
#include "tst_edits.moc"
