#include "ChartTestSupport.h"
#include "charts/HangingLineChart.h"
#include "charts/LeafSlots.h"
#include "platform/office/Pagination.h"
#include "sheets/ExcelSession.h"
#include "sheets/SheetHelpers.h"

#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <vector>

using namespace charts;
using chartsupport::addRow;
using chartsupport::sheet1;
using chartsupport::text;
using office::LineStyle;

namespace
{

// Slots placed for a tree given by its members' levels in walk order,
// listed in that same order.
QList<int> placedSlots(const QList<int>& levels, int start)
{
    LeafSlotState state(start);
    state.startPage();
    QList<int> slots(levels.size());
    // Leaving visits come after the member's descendants.
    std::vector<std::pair<int, int>> open; // member index, children so far
    auto leave = [&] {
        const auto [index, children] = open.back();
        open.pop_back();
        slots[index] = placeLeafSlots(state, levels[index], children).slot;
    };
    for (int i = 0; i < levels.size(); ++i) {
        while (!open.empty() && levels[open.back().first] >= levels[i])
            leave();
        if (!open.empty())
            ++open.back().second;
        state.openLevel(levels[i] + 1);
        open.push_back({i, 0});
    }
    while (!open.empty())
        leave();
    return slots;
}

std::string cell(int column, int row)
{
    return sheets::toColumnLetters(column) + std::to_string(row);
}

QString mergedAt(int row, int column)
{
    const auto area = sheet1().mergedArea(row, column);
    if (!area)
        return {};
    return QString::fromStdString(cell(area->firstColumn, area->firstRow) + ":" +
                                  cell(area->lastColumn, area->lastRow));
}

constexpr std::uint32_t kRed = 0xFF0000;

using StoredRows = std::vector<std::array<int, 3>>; // bh, fbh, sdh

ChartOptions optionsFor(db::Connection& conn, std::vector<sheets::DirectoryEntry> directories)
{
    return chartsupport::optionsFor(conn, std::move(directories), "张氏宗谱", "百忍堂");
}

// 长房: 甲 (长子, generation 20) with the leaves 乙 and 丙.
void smallDirectory(db::Connection& conn)
{
    chartsupport::makeGenealogy(conn);
    addRow(conn, 1, "长 房", 0, 1);
    addRow(conn, 2, "张国华", 1, 20, "长子");
    addRow(conn, 3, "乙", 2, 21);
    addRow(conn, 4, "丙", 2, 21);
}

} // namespace

class TestHangingLine : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    db::Connection m_conn;

  private Q_SLOTS:
    void init() { chartsupport::startTest(m_conn, m_home); }
    void cleanup() { sheets::releaseExcelSession(); }

    void leafSlots_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("slots");
        QTest::newRow("V one leaf") << QList<int>{1} << 0 << QList<int>{4};
        QTest::newRow("V parent of two") << QList<int>{1, 2, 2} << 0 << QList<int>{6, 4, 8};
        QTest::newRow("V only children stand over each other")
            << QList<int>{1, 2, 3} << 0 << QList<int>{4, 4, 4};
        QTest::newRow("V truncated mean of 4 and 10")
            << QList<int>{1, 2, 2, 3, 3} << 0 << QList<int>{7, 4, 10, 8, 12};
        QTest::newRow("V second parent's children apart")
            << QList<int>{1, 2, 2, 1, 2, 2} << 0 << QList<int>{6, 4, 8, 14, 12, 16};
        QTest::newRow("V level-2 leaf spaced like a level-5 one")
            << QList<int>{1, 2, 3, 4, 5, 2} << 0 << QList<int>{6, 4, 4, 4, 4, 8};
        QTest::newRow("H parent of two") << QList<int>{1, 2, 2} << 2 << QList<int>{8, 6, 10};
        QTest::newRow("H three level-1 leaves")
            << QList<int>{1, 1, 1} << 2 << QList<int>{6, 10, 14};
    }
    void leafSlots()
    {
        QFETCH(QList<int>, levels);
        QFETCH(int, start);
        QFETCH(QList<int>, slots);
        QCOMPARE(placedSlots(levels, start), slots);
    }

    void verticalPage()
    {
        smallDirectory(m_conn);
        QVERIFY(exportHangingLineVertical(optionsFor(m_conn, {{1, "长 房"}})));
        office::Sheet& s = sheet1();
        // Leaves at D:E and H:I on the level-2 name row, the parent at F:G.
        QCOMPARE(mergedAt(9, 4), QStringLiteral("D9:E9"));
        QCOMPARE(text(9, 4), QStringLiteral("乙"));
        QCOMPARE(mergedAt(9, 8), QStringLiteral("H9:I9"));
        QCOMPARE(mergedAt(6, 6), QStringLiteral("F6:G6"));
        QCOMPARE(text(6, 6), QStringLiteral("张国华"));
        QCOMPARE(mergedAt(4, 6), QStringLiteral("F4:G4"));
        QCOMPARE(text(4, 6), QStringLiteral("长子"));
        // Member lines run on the right edge of the slot column, automatic colour.
        for (const auto& [row, column] : {std::pair{8, 5}, {8, 9}, {5, 7}, {7, 7}})
            QCOMPARE(s.leftLine(row, column), (office::GridLine{LineStyle::Thin, 0}));
        // The bar on top of the children's stub row, over E..H only.
        for (int c = 5; c <= 8; ++c)
            QCOMPARE(s.topLine(8, c).style, LineStyle::Thin);
        QCOMPARE(s.topLine(8, 4).style, LineStyle::None);
        QCOMPARE(s.topLine(8, 9).style, LineStyle::None);
        // Boxes are red.
        QCOMPARE(s.topLine(9, 4), (office::GridLine{LineStyle::Thin, kRed}));
        QCOMPARE(s.leftLine(6, 8), (office::GridLine{LineStyle::Thin, kRed}));
        // Header, labels and double frame.
        QCOMPARE(text(2, 2), QStringLiteral("张氏宗谱"));
        QCOMPARE(text(2, 19), QStringLiteral("卷零一"));
        QCOMPARE(text(2, 34), QStringLiteral("长房"));
        QCOMPARE(text(2, 107), QStringLiteral("第一页"));
        QCOMPARE(text(2, 118), QStringLiteral("百忍堂"));
        QCOMPARE(s.topLine(2, 118).rgb, kRed);
        QCOMPARE(text(4, 2), QStringLiteral("关系"));
        QCOMPARE(text(5, 2), QStringLiteral("廿世"));
        QCOMPARE(text(8, 2), QStringLiteral("廿一世"));
        QCOMPARE(mergedAt(17, 2), QStringLiteral("B17:B18"));
        for (int r = 1; r <= 19; ++r) {
            QCOMPARE(s.leftLine(r, 1).style, LineStyle::Double);
            QCOMPARE(s.leftLine(r, 139).style, LineStyle::Double);
        }
        QCOMPARE(s.topLine(1, 70).style, LineStyle::Double);
        QCOMPARE(s.topLine(20, 70).style, LineStyle::Double);
        QCOMPARE(s.pageSetup().orientation, office::Orientation::Landscape);
        QVERIFY(s.pageSetup().fitToPageWidth);
        QCOMPARE(s.rowHeight(4), 60.0);
        QCOMPARE(office::Pagination(s).pageCount(), 1);
    }

    void horizontalPage()
    {
        smallDirectory(m_conn);
        QVERIFY(exportHangingLineHorizontal(optionsFor(m_conn, {{1, "长 房"}})));
        office::Sheet& s = sheet1();
        // Leaves in rows 6:7 and 10:11 of column I, the parent in rows 8:9 of F.
        QCOMPARE(mergedAt(6, 9), QStringLiteral("I6:I7"));
        QCOMPARE(mergedAt(10, 9), QStringLiteral("I10:I11"));
        QCOMPARE(mergedAt(8, 6), QStringLiteral("F8:F9"));
        QCOMPARE(mergedAt(8, 4), QStringLiteral("D8:D9"));
        // Stubs on the bottom edge of the slot row; the bar down the left edge of H.
        QCOMPARE(s.topLine(7, 8), (office::GridLine{LineStyle::Thin, 0}));
        QCOMPARE(s.topLine(9, 5), (office::GridLine{LineStyle::Thin, 0}));
        QCOMPARE(s.topLine(9, 7), (office::GridLine{LineStyle::Thin, 0}));
        for (int r = 7; r <= 10; ++r)
            QCOMPARE(s.leftLine(r, 8).style, LineStyle::Thin);
        QCOMPARE(s.leftLine(6, 8).style, LineStyle::None);
        QCOMPARE(s.leftLine(11, 8).style, LineStyle::None);
        QCOMPARE(text(3, 2), QStringLiteral("张氏宗谱"));
        QCOMPARE(text(41, 2), QStringLiteral("长房"));
        QCOMPARE(text(111, 2), QStringLiteral("第一页"));
        QCOMPARE(text(3, 6), QStringLiteral("廿世"));
        QCOMPARE(text(3, 9), QStringLiteral("廿一世"));
        QVERIFY(s.format(41, 2).vertical);
        QCOMPARE(s.leftLine(141, 20).style, LineStyle::Double);
        QCOMPARE(s.pageSetup().orientation, office::Orientation::Portrait);
        QCOMPARE(office::Pagination(s).pageCount(), 1);
    }

    void traditionalText()
    {
        smallDirectory(m_conn);
        store::programState().textMode = store::Traditional;
        QVERIFY(exportHangingLineVertical(optionsFor(m_conn, {{1, "长 房"}})));
        QCOMPARE(text(6, 6), QStringLiteral("張國華"));
        QCOMPARE(text(4, 6), QStringLiteral("长子"));
        QCOMPARE(text(2, 2), QStringLiteral("張氏宗譜"));
        QCOMPARE(text(2, 34), QStringLiteral("長房"));
        QCOMPARE(text(2, 19), QStringLiteral("卷零一"));
    }

    // Pages follow the listed directories by number: duplicates each print
    // their own, and empty directories get header, labels and frame.
    void pagesAndNumbers()
    {
        chartsupport::makeGenealogy(m_conn);
        std::vector<sheets::DirectoryEntry> dirs;
        for (int i = 1; i <= 21; ++i) {
            addRow(m_conn, i, "房", 0, i);
            dirs.push_back({i, "房"});
        }
        addRow(m_conn, 30, "丁", 21, 7);
        QVERIFY(exportHangingLineVertical(optionsFor(m_conn, dirs)));
        office::Sheet& s = sheet1();
        const int r0 = 19 * 20;
        QCOMPARE(text(r0 + 2, 107), QStringLiteral("第廿一页"));
        QCOMPARE(text(r0 + 6, 4), QStringLiteral("丁"));
        QCOMPARE(text(r0 + 5, 2), QStringLiteral("七世"));
        // An empty directory: frame, header, "关系", label boxes, no member.
        QCOMPARE(text(21, 2), QStringLiteral("张氏宗谱"));
        QCOMPARE(text(23, 2), QStringLiteral("关系"));
        QCOMPARE(text(24, 2), QString());
        QCOMPARE(s.topLine(24, 2).rgb, kRed);
        QCOMPARE(text(25, 4), QString());
        QCOMPARE(s.leftLine(30, 1).style, LineStyle::Double);
        QCOMPARE(int(s.pageSetup().rowBreaks.size()), 20);
        QCOMPARE(office::Pagination(s).pageCount(), 21);
    }

    void overflowContinues_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::newRow("vertical") << true;
        QTest::newRow("horizontal") << false;
    }
    void overflowContinues()
    {
        QFETCH(bool, vertical);
        chartsupport::makeGenealogy(m_conn);
        addRow(m_conn, 1, "长房", 0, 1);
        addRow(m_conn, 2, "祖", 1, 1, "长子");
        for (int i = 0; i < 40; ++i)
            addRow(m_conn, 10 + i, "子" + std::to_string(i), 2, 2);
        const ChartOptions o = optionsFor(m_conn, {{1, "长房"}});
        QVERIFY(vertical ? exportHangingLineVertical(o) : exportHangingLineHorizontal(o));
        office::Sheet& s = sheet1();
        const int rows = vertical ? 19 : 141;
        const int lastColumn = vertical ? 138 : 19;
        QCOMPARE(office::Pagination(s).pageCount(), 2);
        QCOMPARE(s.pageSetup().rowBreaks, (std::set<int>{rows + 1}));
        const int headingRow = vertical ? 2 : 41;
        const int headingColumn = vertical ? 34 : 2;
        QCOMPARE(text(headingRow, headingColumn), QStringLiteral("长房"));
        QCOMPARE(text(rows + headingRow, headingColumn), QStringLiteral("长房（续）"));
        QCOMPARE(text(rows + (vertical ? 2 : 111), vertical ? 107 : 2), QStringLiteral("第二页"));
        // Every box lies inside its own page's frame; the ancestor is on both pages.
        int names = 0, ancestors = 0;
        for (const office::CellRange& m : s.mergedAreas()) {
            const int page = (m.firstRow - 1) / rows;
            QVERIFY(m.lastRow <= rows * (page + 1) - 1);
            QVERIFY(m.firstRow >= rows * page + 2);
            QVERIFY(m.lastColumn < lastColumn);
            const QString t = text(m.firstRow, m.firstColumn);
            names += t.startsWith(QStringLiteral("子"));
            ancestors += t == QStringLiteral("祖");
        }
        QCOMPARE(names, 40);
        QCOMPARE(ancestors, 2);
        QCOMPARE(s.usedRange()->lastRow, 2 * rows);
        QCOMPARE(s.usedRange()->lastColumn, lastColumn);
    }

    // Level 1 by generation then number, children by number whatever the
    // order they were stored in; a loop in fbh is read once round.
    void walkOrder_data()
    {
        QTest::addColumn<StoredRows>("rows");
        QTest::addColumn<int>("directory");
        QTest::addColumn<QString>("expected"); // "row:column:name ..."
        QTest::newRow("generation, then number")
            << StoredRows{{1, 0, 1}, {20, 1, 21}, {30, 1, 20}, {9, 30, 21}, {8, 30, 21}} << 1
            << QStringLiteral("6:6:30 9:4:8 9:8:9 6:12:20");
        QTest::newRow("loop back to the directory")
            << StoredRows{{1, 3, 1}, {2, 1, 20}, {3, 2, 21}} << 1
            << QStringLiteral("6:4:2 9:4:3 12:4:1 15:4:2 18:4:");
    }
    void walkOrder()
    {
        QFETCH(StoredRows, rows);
        QFETCH(int, directory);
        QFETCH(QString, expected);
        chartsupport::makeGenealogy(m_conn);
        for (const auto& [bh, fbh, sdh] : rows)
            addRow(m_conn, bh, std::to_string(bh), fbh, sdh);
        QVERIFY(exportHangingLineVertical(optionsFor(m_conn, {{directory, "1"}})));
        for (const QString& item : expected.split(u' ')) {
            const QStringList parts = item.split(u':');
            QCOMPARE(text(parts[0].toInt(), parts[1].toInt()), parts[2]);
        }
    }

    // A chain of seven generations: five name boxes, the fifth a leaf without a
    // stub below; the level-1 member without a relation text still gets its box.
    void fiveGenerationsOnly()
    {
        chartsupport::makeGenealogy(m_conn);
        addRow(m_conn, 1, "长房", 0, 1);
        for (int i = 0; i < 7; ++i)
            addRow(m_conn, 10 + i, "代" + std::to_string(i + 1), i == 0 ? 1 : 9 + i, 3 + i);
        QVERIFY(exportHangingLineVertical(optionsFor(m_conn, {{1, "长房"}})));
        office::Sheet& s = sheet1();
        for (int level = 1; level <= 5; ++level) {
            const int row = 6 + 3 * (level - 1);
            QCOMPARE(mergedAt(row, 4), QStringLiteral("D%1:E%1").arg(row));
            QCOMPARE(text(row, 4), QStringLiteral("代%1").arg(level));
        }
        QCOMPARE(mergedAt(4, 4), QStringLiteral("D4:E4"));
        QCOMPARE(text(4, 4), QString());
        QCOMPARE(s.topLine(4, 4).rgb, kRed);
        QCOMPARE(s.leftLine(17, 5).style, LineStyle::Thin);
        QCOMPARE(s.leftLine(19, 5).style, LineStyle::None);
        int boxes = 0;
        for (const office::CellRange& m : s.mergedAreas())
            boxes += text(m.firstRow, m.firstColumn).startsWith(u'代');
        QCOMPARE(boxes, 5);
    }

    void emptyListSavesEmptySheet()
    {
        chartsupport::makeGenealogy(m_conn);
        const auto file = exportHangingLineHorizontal(optionsFor(m_conn, {}));
        QVERIFY(file);
        QCOMPARE(QString::fromStdString(file->folder), QStringLiteral("世系图横"));
        QCOMPARE(QString::fromStdString(file->fileName), QStringLiteral("卷零一世系图横.xls"));
        QVERIFY(!sheet1().usedRange());
    }
};

QTEST_GUILESS_MAIN(TestHangingLine)
#include "tst_hangingline.moc"
