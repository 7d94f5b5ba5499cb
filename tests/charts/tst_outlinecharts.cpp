/*
 * Checks how outline charts are built, first from trees held in memory and then from fixture
 * volumes in a database. In memory, a `Tree` feeds `charts::outlineRows` its root list and a
 * children lookup, and the rows that come back are compared as text. In the database, a
 * `GenealogyFixture` volume is written by `writeFullVerticalLineChart` or
 * `writeFlourishingBranchesChart`, after the start settings are saved and an output session is
 * opened. The active sheet is then read back through its column 3 text, its page set-up, or a
 * SHA-256 of a text dump. `largeVolumeSheets` switches the shared program text mode to Traditional
 * and sets it back to Simplified at its end.
 */
#include "charts/OutlineCharts.h"
#include "charts/TrueLineWalk.h"
#include "editor/GenealogyFixture.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "store/GenealogyStore.h"
#include "support/SheetCells.h"

#include <QCryptographicHash>
#include <QtTest>

#include <map>
#include <sstream>

using charts::OutlineMember;
using testsupport::cellText;

namespace
{

// Members kept in memory: bh -> true children.
struct Tree {
    // Members added with father 0, kept in the order of `add`; they are the first level of the
    // outline.
    std::vector<OutlineMember> first;
    // Children keyed by father bh, each list in the order of `add`; a bh may be added under
    // several fathers, which is how `depthIsLimited` builds a loop.
    std::map<int, std::vector<OutlineMember>> children;

    // Appends to `first` for father 0, otherwise to `children[father]`, creating that list on
    // first use.
    void add(int bh, int father, const std::string& mz, const std::string& sdh)
    {
        (father == 0 ? first : children[father]).push_back({bh, mz, sdh});
    }
    // Hands `outlineRows` the roots and a lookup that returns a span over the stored child list;
    // the spans point into `children`, so the tree must outlive the call.
    QStringList rows(const charts::OutlineStyle& style) const
    {
        QStringList out;
        for (const std::string& r : charts::outlineRows(
                 first,
                 [this](int bh) {
                     // Uses `find` because the method is const, and a bh with no children gets an
                     // empty span.
                     auto it = children.find(bh);
                     return it == children.end() ? std::span<const OutlineMember>{}
                                                 : std::span<const OutlineMember>(it->second);
                 },
                 style))
            out << QString::fromStdString(r);
        return out;
    }
};

// Copies the glyph set for the given weight; the test data pass 粗 for heavy glyphs and 细 for light
// ones, as the expected rows show.
charts::OutlineStyle style(const char* weight, const std::string& surname = "张氏",
                           bool traditional = false)
{
    charts::OutlineStyle s;
    s.glyphs = *charts::glyphSetForWeight(weight);
    s.surname = surname;
    s.traditional = traditional;
    return s;
}

// The example of two roots A and B, A with C and D, C with E.
Tree example()
{
    Tree t;
    t.add(1, 0, "甲甲", "1");
    t.add(2, 0, "乙乙", "1");
    t.add(3, 1, "丙丙", "2");
    t.add(4, 1, "丁丁", "2");
    t.add(5, 3, "戊戊", "3");
    return t;
}

// 卷零一: directories 1 长房 and 2 二房; under 1 the members 3 甲甲 and 4
// 乙乙, under 3 the members 5 丙丙 and 6 丁; 7 戊戊 under 2; directory 8 三房
// recorded with 3 as true father; 9 and 10 both 国华 under 4; 11 无父
// without a recorded true father (as the add-members grid left rows), which
// hangs under its parent 4.
void fillVolume(GenealogyFixture& g)
{
    // Directories 1, 2 and 8 are rows with father 0; sdh here is the generation, which prints with
    // two digits, so 1 gives 01.
    g.addVolumes(1);
    g.addRow("卷零一", 1, "长房", 0, 1);
    g.addRow("卷零一", 2, "二房", 0, 2);
    g.addRow("卷零一", 3, "甲甲", 1, 1);
    g.addRow("卷零一", 4, "乙乙", 1, 1);
    g.addRow("卷零一", 5, "丙丙", 3, 2);
    g.addRow("卷零一", 6, "丁", 3, 2);
    g.addRow("卷零一", 7, "戊戊", 2, 1);
    g.addRow("卷零一", 8, "三房", 0, 3);
    g.addRow("卷零一", 9, "国华", 4, 2);
    g.addRow("卷零一", 10, "国华", 4, 2);
    g.addRow("卷零一", 11, "无父", 4, 2);
    // Makes directory row 8 a true child of 3, so `branchesSheet` lists 三房 under 甲甲.
    g.exec("update 卷零一 set zfbh=3 where bh=8");
    // With no true father recorded, 无父 still hangs under its parent 4 in the full chart.
    g.exec("update 卷零一 set zfbh=NULL where bh=11");
}

// Stops at the first empty cell in column 3, so any rows after a gap are not read.
QStringList column(int firstRow)
{
    QStringList out;
    const office::Sheet& sheet = *sheets::activeSheet();
    for (int row = firstRow; !sheet.text(row, 3).empty(); ++row)
        out << cellText(sheet, row, 3);
    return out;
}

// `memberName` stays empty for the full chart; the branches chart takes it as the member to start
// from.
charts::ChartOptions options(GenealogyFixture& g, const std::string& name = {})
{
    charts::ChartOptions o;
    o.connection = &g.db();
    o.outputVolume = "卷零一";
    o.fontName = "华文中宋";
    o.glyphs = charts::heavyGlyphs();
    o.genealogyName = "张氏宗谱";
    o.memberName = name;
    return o;
}

// Both charts print portrait with margins 50, 50, 50, 40 (left, right, top,
// bottom).
void checkPage(const office::Sheet& sheet)
{
    const office::PageSetup& page = sheet.pageSetup();
    QCOMPARE(page.leftMargin, 50.0);
    QCOMPARE(page.rightMargin, 50.0);
    QCOMPARE(page.topMargin, 50.0);
    QCOMPARE(page.bottomMargin, 40.0);
    QVERIFY(page.orientation == office::Orientation::Portrait);
}

// 卷零一 with three directories and 400 members (bh 4-403) in trees of every
// depth: 4-7 under directory 1, 8 and 9 under directories 2 and 3, each
// later member under one of the eighty members before him, names of one
// and two characters, some generations missing, and true fathers that differ
// from the parent (every 19th), are not recorded (every 13th: the parent
// counts) or are 0 (every 31st: out of the line). Directory 1 has a member
// of its own tree as true father, so the branches of 4 始祖 loop through it.
void fillLargeVolume(GenealogyFixture& g)
{
    // Each directory d gets bh d and generation d.
    g.addVolumes(1);
    for (int d = 1; d <= 3; ++d)
        g.addRow("卷零一", d, "房" + std::to_string(d), 0, d);
    const std::vector<std::string> chars = {"国", "华", "東", "强", "文", "學", "明",
                                            "德", "龍", "福", "贵", "荣", "长", "兴"};
    // Directories count as generation 0 here, so members directly under them start at 1, and each
    // child is its father's value plus one.
    std::map<int, int> sdh{{1, 0}, {2, 0}, {3, 0}};
    std::map<int, int> trueFather;
    unsigned seed = 12345;
    // A linear congruential step with a fixed seed, keeping the high bits; the same volume comes
    // out on every run, which the stored hashes depend on.
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int bh = 4; bh <= 403; ++bh) {
        // Members 4 to 7 go under directory 1, 8 under 2 and 9 under 3. From 10 on the father is
        // drawn from the previous min(bh-4, 80) members. For example, bh 10 draws from 6 choices,
        // 4 to 9, so a father is never a directory.
        const int father =
            bh <= 9 ? std::max(1, bh - 6) : bh - 1 - int(next() % unsigned(std::min(bh - 4, 80)));
        sdh[bh] = sdh[father] + 1;
        // Every seventh bh, and 始祖, keeps a one-character name; the others get two characters.
        std::string mz = bh == 4 ? "始祖" : chars[next() % chars.size()];
        if (bh % 7 != 0 && bh != 4)
            mz += chars[next() % chars.size()];
        g.addRow("卷零一", bh, mz, father, sdh[bh]);
        trueFather[bh] = father;
        // The order of checks decides overlaps: 247 (13×19) takes bh-2, and 403 (13×31) gets NULL
        // rather than 0.
        if (bh % 19 == 0 && bh > 9) {
            g.exec(
                "update 卷零一 set zfbh=? where bh=?",
                {db::Value(static_cast<long long>(bh - 2)), db::Value(static_cast<long long>(bh))});
            // `trueFather` mirrors the line the walk will follow; a NULL leaves the parent, which
            // is already stored.
            trueFather[bh] = bh - 2;
        } else if (bh % 13 == 0) {
            g.exec("update 卷零一 set zfbh=NULL where bh=?",
                   {db::Value(static_cast<long long>(bh))});
        } else if (bh % 31 == 0) {
            g.exec("update 卷零一 set zfbh=0 where bh=?", {db::Value(static_cast<long long>(bh))});
            trueFather[bh] = 0;
        }
        // Only the stored generation is cleared; `sdh[bh]` stays, so this member's children still
        // count on from it.
        if (bh % 41 == 0)
            g.exec("update 卷零一 set sdh=NULL where bh=?",
                   {db::Value(static_cast<long long>(bh))});
    }
    // The fifth member on 始祖's true line below him becomes directory 1's true father.
    int loopFather = 0;
    // Scans down from 403 for the highest bh whose true-father chain reaches 4 in exactly five
    // steps; a chain also ends at a directory or at 0.
    for (int bh = 403; bh > 4 && !loopFather; --bh) {
        int depth = 0;
        int up = bh;
        while (up > 4 && depth < 40)
            up = trueFather[up], ++depth;
        if (up == 4 && depth == 5)
            loopFather = bh;
    }
    QVERIFY(loopFather != 0);
    // Closes the loop: directory 1, above 始祖, now has one of his descendants as its true father.
    g.exec("update 卷零一 set zfbh=? where bh=1", {db::Value(static_cast<long long>(loopFather))});
}

// Everything of sheet 1 that an outline chart sets, as text: page set-up,
// widths, heights, and every cell with its text, format and borders.
QByteArray sheetDump(const office::Sheet& sheet)
{
    std::ostringstream out;
    const office::PageSetup& page = sheet.pageSetup();
    // The first line holds the orientation flag, the four margins and the protection state.
    out << int(page.orientation == office::Orientation::Landscape) << ' ' << page.leftMargin << ' '
        << page.rightMargin << ' ' << page.topMargin << ' ' << page.bottomMargin << ' '
        << sheet.isProtected() << '\n';
    for (int c = 1; c <= sheet.lastCustomColumn(); ++c)
        out << "w" << c << ' ' << sheet.columnWidth(c) << '\n';
    for (int r = 1; r <= sheet.lastCustomRow(); ++r)
        out << "h" << r << ' ' << sheet.rowHeight(r) << '\n';
    // Encodes a border as style:rgb, so any change of style or colour alters the hash.
    auto line = [](const office::GridLine& l) {
        return std::to_string(int(l.style)) + ":" + std::to_string(l.rgb);
    };
    // Cells are visited in key order, so the dump, and its hash, do not depend on the order in
    // which cells were written.
    sheet.grid().forEachInOrder([&](std::uint64_t key, const office::Sheet::Entry& e) {
        const int r = office::keyRow(key), c = office::keyColumn(key);
        const office::CellFormat& f = sheet.formatAt(e.format);
        // Each cell records its text, font, size, alignments, flags and four borders; the bottom
        // and right borders are read as the top of row r+1 and the left of column c+1.
        out << r << ',' << c << ' ' << sheet.textAt(e.text) << " |" << sheet.fontName(f) << '|'
            << f.fontSize << ' ' << int(f.horizontal) << int(f.vertical) << f.bold << f.wrap
            << f.shrink << f.stacked << ' ' << line(sheet.topLine(r, c)) << ' '
            << line(sheet.topLine(r + 1, c)) << ' ' << line(sheet.leftLine(r, c)) << ' '
            << line(sheet.leftLine(r, c + 1)) << '\n';
    });
    return QByteArray::fromStdString(out.str());
}

QByteArray dumpHash(const office::Sheet& sheet)
{
    // Hex of the SHA-256, compared against stored digests in `largeVolumeSheets`.
    return QCryptographicHash::hash(sheetDump(sheet), QCryptographicHash::Sha256).toHex();
}

} // namespace

// Needed before `QTest::addColumn<Tree>` and `QFETCH(Tree, …)` can carry the struct.
Q_DECLARE_METATYPE(Tree)

class TestOutlineCharts : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    // Each case is a tree, a glyph weight, a surname, a traditional flag and the rows expected.
    void rows_data()
    {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<bool>("traditional");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("heavy example")
            << example() << "粗"
            << "张" << false
            << QStringList{QStringLiteral("┏01甲甲"), QStringLiteral("┃┣02丙丙"),
                           QStringLiteral("┃┃┗03戊戊"), QStringLiteral("┃┗02丁丁"),
                           QStringLiteral("┗01乙乙")};
        QTest::newRow("light example")
            << example() << "细"
            << "张" << false
            << QStringList{QStringLiteral("┌01甲甲"), QStringLiteral("│├02丙丙"),
                           QStringLiteral("││└03戊戊"), QStringLiteral("│└02丁丁"),
                           QStringLiteral("└01乙乙")};
        // A single root prints with ◎, and its descendants are indented with full-width spaces.
        // One-character names below the root show the surname's first character, so 国 becomes 张国.
        // An empty generation prints as 0, and 12 stays 12.
        Tree one;
        one.add(1, 0, "东", "7");
        one.add(2, 1, "国", "8");
        one.add(3, 1, "国强", "12");
        one.add(4, 3, "华", "");
        QTest::newRow("one root, surname, generations")
            << one << "粗"
            << "张氏" << false
            << QStringList{QStringLiteral("◎07东"), QStringLiteral("　┣08张国"),
                           QStringLiteral("　┗12国强"), QStringLiteral("　　┗0张华")};
        // Traditional mode converts the names but leaves the surname exactly as passed.
        QTest::newRow("traditional names, surname as typed")
            << one << "粗"
            << "张" << true
            << QStringList{QStringLiteral("◎07東"), QStringLiteral("　┣08张國"),
                           QStringLiteral("　┗12國強"), QStringLiteral("　　┗0张華")};
        // Under the third root, a column with ┃ continues only while a later sibling remains
        // below; otherwise the column is a full-width space.
        Tree three;
        three.add(1, 0, "甲甲", "1");
        three.add(2, 0, "乙乙", "1");
        three.add(3, 0, "丙丙", "1");
        three.add(4, 3, "丁丁", "2");
        three.add(5, 3, "戊戊", "2");
        three.add(6, 4, "己己", "3");
        three.add(7, 6, "庚庚", "4");
        QTest::newRow("three roots, prefix units")
            << three << "粗"
            << "" << false
            << QStringList{QStringLiteral("┏01甲甲"),    QStringLiteral("┣01乙乙"),
                           QStringLiteral("┗01丙丙"),    QStringLiteral("　┣02丁丁"),
                           QStringLiteral("　┃┗03己己"), QStringLiteral("　┃　┗04庚庚"),
                           QStringLiteral("　┗02戊戊")};
    }
    void rows()
    {
        QFETCH(Tree, tree);
        QFETCH(QString, weight);
        QFETCH(QString, surname);
        QFETCH(bool, traditional);
        QFETCH(QStringList, rows);
        // The weight goes through UTF-8 because the glyph lookup takes a C string.
        QCOMPARE(tree.rows(style(weight.toUtf8().constData(), surname.toStdString(), traditional)),
                 rows);
    }

    void depthIsLimited()
    {
        Tree chain;
        for (int bh = 1; bh <= 30; ++bh)
            chain.add(bh, bh - 1, "名名", std::to_string(bh));
        // A chain of 30 yields 25 rows, so the walk stops at 25 levels.
        QCOMPARE(chain.rows(style("粗")).size(), 25);
        // Fathers in a loop: the walk still ends.
        Tree loop;
        loop.add(1, 0, "甲甲", "1");
        loop.add(2, 1, "乙乙", "2");
        // Member 1 is also child of 2, so the lookup cycles 1 → 2 → 1. The depth cap ends it at
        // row 25, indented 24 spaces, and that row carries generation 03 from this second entry.
        loop.add(1, 2, "甲甲", "3");
        const QStringList rows = loop.rows(style("粗"));
        QCOMPARE(rows.size(), 25);
        QCOMPARE(rows.last(), QString(24, QChar(0x3000)) + QStringLiteral("┗03甲甲"));
    }

    void fullChartSheet()
    {
        GenealogyFixture g;
        fillVolume(g);
        QVERIFY(store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂"));
        sheets::openExcelSession();
        int range = -1;
        int steps = 0;
        charts::ChartOptions o = options(g);
        // The first callback receives the progress maximum and the second each position.
        o.progress = {[&](int max) { range = max; }, [&](int position) { steps = position; }};
        const int written = charts::writeFullVerticalLineChart(o);
        // Seven member rows are written, one per line in column 3 from row 2.
        QCOMPARE(written, 7);
        const office::Sheet& sheet = *sheets::activeSheet();
        QCOMPARE(cellText(sheet, 1, 3),
                 QStringLiteral("湖南长沙张氏宗谱百忍堂[卷零一]_世系竖线全图"));
        QCOMPARE(sheet.format(1, 3).fontSize, 15.0f);
        QVERIFY(!sheet.format(1, 3).bold);
        QCOMPARE(sheet.rowHeight(1), 50.0);
        // 丁 picks up the surname; 乙乙's children are in bh order, both 国华 included; 无父 hangs under
        // 乙乙 through its parent.
        QCOMPARE(column(2), (QStringList{QStringLiteral("┏01甲甲"), QStringLiteral("┃┣02丙丙"),
                                         QStringLiteral("┃┗02张丁"), QStringLiteral("┗01乙乙"),
                                         QStringLiteral("　┣02国华"), QStringLiteral("　┣02国华"),
                                         QStringLiteral("　┗02无父")}));
        QCOMPARE(QString::fromStdString(sheet.fontName(sheet.format(3, 3))),
                 QStringLiteral("华文中宋"));
        QCOMPARE(store::programState().outputFont, std::string("华文中宋"));
        // The full chart sets widths 4.36 and 3 for columns 1 and 2, while the branches chart uses
        // 3.36 and 1.
        QCOMPARE(sheet.columnWidth(1), 4.36);
        QCOMPARE(sheet.columnWidth(2), 3.0);
        checkPage(sheet);
        // Rows with a true father: 3-7, 9-11 and the directory 8.
        QCOMPARE(range, 9);
        QCOMPARE(steps, 7);
    }

    // The walk starts at the member named in the options and lists his true descendants.
    void branchesSheet()
    {
        GenealogyFixture g;
        fillVolume(g);
        QVERIFY(store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂"));
        sheets::openExcelSession();
        int steps = -1;
        charts::ChartOptions o = options(g, "甲甲");
        o.progress.setPosition = [&](int position) { steps = position; };
        // Four rows are written: the starting member and three true children.
        QCOMPARE(charts::writeFlourishingBranchesChart(o), 4);
        const office::Sheet& sheet = *sheets::activeSheet();
        QCOMPARE(cellText(sheet, 1, 3), QStringLiteral("湖南长沙张氏宗谱百忍堂[卷零一]_甲甲_世系"));
        QVERIFY(sheet.format(1, 3).bold);
        // Every true child, directory rows included, in bh order.
        QCOMPARE(column(2),
                 (QStringList{QStringLiteral("◎01甲甲"), QStringLiteral("　┣02丙丙"),
                              QStringLiteral("　┣02张丁"), QStringLiteral("　┗03三房")}));
        // The branches body cells keep no font name, unlike the full chart, whose body uses the
        // options' font.
        QCOMPARE(sheet.fontName(sheet.format(2, 3)), std::string());
        QCOMPARE(sheet.columnWidth(1), 3.36);
        QCOMPARE(sheet.columnWidth(2), 1.0);
        checkPage(sheet);
        QCOMPARE(steps, 1);
    }

    // bh 0 stands for an empty result; at most one member is ever returned.
    void branchesLookup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bh");
        QTest::newRow("stored name") << QStringLiteral("乙乙") << 4;
        // Two rows are named 国华, and the traditional spelling finds the lower bh, 9.
        QTest::newRow("traditional form, first in bh order") << QStringLiteral("國華") << 9;
        QTest::newRow("directory row") << QStringLiteral("长房") << 0;
        QTest::newRow("true father not recorded: its parent") << QStringLiteral("无父") << 11;
        QTest::newRow("no such name") << QStringLiteral("某某") << 0;
        // A name with a quote finds nothing.
        QTest::newRow("quote") << QStringLiteral("国'华") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void branchesLookup()
    {
        QFETCH(QString, name);
        QFETCH(int, bh);
        GenealogyFixture g;
        fillVolume(g);
        const auto first = charts::branchesFirstLevel(g.db(), "卷零一", name.toStdString());
        QCOMPARE(first.empty() ? 0 : first.front().bh, bh);
        QVERIFY(first.size() <= 1);
    }

    // A volume of a few hundred members: both sheets, cell by cell, as the
    // walk wrote them when it queried each member's true children one by one.
    void largeVolumeSheets()
    {
        GenealogyFixture g;
        fillLargeVolume(g);
        QVERIFY(store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂"));
        sheets::openExcelSession();
        QCOMPARE(charts::writeFullVerticalLineChart(options(g)), 294);
        QCOMPARE(dumpHash(*sheets::activeSheet()),
                 QByteArray("76e3f433070aa92dd0258b97341e6343614bd40ae176a7d1b7ea3146ce86073a"));
        sheets::releaseExcelSession();
        // The branches chart runs in Traditional mode in a fresh session.
        store::programState().textMode = store::Traditional;
        sheets::openExcelSession();
        QCOMPARE(charts::writeFlourishingBranchesChart(options(g, "始祖")), 603);
        QCOMPARE(dumpHash(*sheets::activeSheet()),
                 QByteArray("033710411c45fe444b4c1c038d9f412cc28e48f482027e77a241397302cb4c3e"));
        // Sets the shared text mode back so later tests start in Simplified.
        store::programState().textMode = store::Simplified;
    }

    // The full chart's root, first list, progress range and true children,
    // as the queries by true father select and order them.
    void fullChartRowsOfOneRead()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 1, "长房", 0, 1);
        g.addRow("卷零一", 2, "二房", 0, 2);
        for (int bh : {3, 4, 5, 6, 7, 8})
            g.addRow("卷零一", bh, "甲甲", 1, 2);
        g.exec("update 卷零一 set sdh=NULL where bh=4");
        g.exec("update 卷零一 set sdh=3 where bh=5");
        // A parent of -1 still puts 7 in the first list.
        g.exec("update 卷零一 set fbh=-1 where bh=7"); // in the first list, never a child
        // With a NULL parent, 8 appears neither in the first list nor as a child.
        g.exec("update 卷零一 set fbh=NULL where bh=8");
        g.addRow("卷零一", 9, "丙丙", 3, 3);
        // 10 has true father 3 but a negative parent, and the expected children of 3 leave it out.
        g.addRow("卷零一", 10, "丁丁", -3, 3);
        g.addRow("卷零一", 11, "戊戊", 2, 3);
        g.exec("update 卷零一 set zfbh=3 where bh in (10, 11)");
        g.addRow("卷零一", 12, "己己", 2, 3);
        g.exec("update 卷零一 set zfbh=-4 where bh=12"); // below the root, not counted
        g.addRow("卷零一", 13, "庚庚", 2, 3);
        g.exec("update 卷零一 set zfbh=NULL where bh=13"); // hangs under its parent 2

        // The first-level members, the row count and each member's true children are all read in a
        // single call.
        const charts::FullChartRows chart = charts::readFullChart(g.db(), "卷零一");
        QCOMPARE(chart.trueLineRowCount, 10);
        QList<int> first;
        for (const OutlineMember& m : chart.firstLevel)
            first << m.bh;
        // The member without a generation comes first, then generation 2 in bh order, then 5 at
        // generation 3.
        QCOMPARE(first, (QList<int>{4, 3, 6, 7, 5}));
        QCOMPARE(QString::fromStdString(chart.firstLevel.front().sdh), QString());
        QList<int> children;
        for (const OutlineMember& m : chart.children(3))
            children << m.bh;
        // 9 comes through its parent, 11 through its recorded true father; 10 is excluded.
        QCOMPARE(children, (QList<int>{9, 11}));
        // Only 13 counts under 2, hung there by its NULL true father.
        QCOMPARE(chart.children(2).size(), std::size_t(1));
        QVERIFY(chart.children(12).empty());
    }

    void volumeWithoutTrueFathers()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 1, "长房", 0, 1);
        // A volume holding only a directory row has no first level.
        QVERIFY(charts::fullChartFirstLevel(g.db(), "卷零一").empty());
        // A table name with extra SQL appended also yields an empty list.
        QVERIFY(charts::fullChartFirstLevel(g.db(), "卷零一; drop table 卷目录").empty());
    }
};

QTEST_MAIN(TestOutlineCharts)
#include "tst_outlinecharts.moc"
