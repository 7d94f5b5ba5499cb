#include "ChartTestSupport.h"
#include "charts/MelonVineChart.h"
#include "platform/office/PagePainter.h"
#include "platform/office/Pagination.h"
#include "platform/office/TextFit.h"
#include "sheets/ExcelSession.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace charts;
using chartsupport::addRow;
using chartsupport::sheet1;
using chartsupport::text;

namespace
{

// Columns C to H of a row, joined by "|".
QString line(int row)
{
    QStringList cells;
    for (int c = 3; c <= 8; ++c)
        cells << text(row, c);
    while (!cells.isEmpty() && cells.back().isEmpty())
        cells.removeLast();
    return cells.join(u'|');
}

ChartOptions optionsFor(db::Connection& conn, std::vector<sheets::DirectoryEntry> directories)
{
    return chartsupport::optionsFor(conn, std::move(directories), "林氏宗谱");
}

// 长房: 甲一 (children 乙一, 乙二) and 甲二; 二房: a chain down to 安;
// 三房 empty; 四房 with one member.
void fixture(db::Connection& conn)
{
    chartsupport::makeGenealogy(conn, "长房卷");
    addRow(conn, 1, "长房", 0, 1);
    addRow(conn, 2, "二房", 0, 2);
    addRow(conn, 3, "三房", 0, 3);
    addRow(conn, 4, "四房", 0, 4);
    addRow(conn, 10, "甲一", 1, 9, "长子");
    addRow(conn, 11, "甲二", 1, 9, "次子");
    addRow(conn, 12, "乙一", 10, 10);
    addRow(conn, 13, "乙二", 10, 10);
    addRow(conn, 20, "国华", 2, 104);
    addRow(conn, 21, "国强", 20, 105);
    addRow(conn, 22, "安", 21, 106);
    addRow(conn, 30, "东山", 4, 1);
}

} // namespace

class TestMelonVine : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    db::Connection m_conn;

  private Q_SLOTS:
    void init() { chartsupport::startTest(m_conn, m_home); }
    void cleanup() { sheets::releaseExcelSession(); }

    void connectors_data()
    {
        QTest::addColumn<bool>("heavy");
        QTest::addColumn<QStringList>("expected"); // only, first L1, first L2, middle, last
        QTest::newRow("light") << false
                               << QStringList{QStringLiteral("—"), QStringLiteral("┌"),
                                              QStringLiteral("┯"), QStringLiteral("├"),
                                              QStringLiteral("└")};
        QTest::newRow("heavy") << true
                               << QStringList{QStringLiteral("━"), QStringLiteral("┏"),
                                              QStringLiteral("┳"), QStringLiteral("┣"),
                                              QStringLiteral("┗")};
    }
    void connectors()
    {
        QFETCH(bool, heavy);
        QFETCH(QStringList, expected);
        const GlyphSet& g = heavy ? heavyGlyphs() : lightGlyphs();
        const QStringList got{QString::fromStdString(melonVineConnector(g, 3, 1, 1)),
                              QString::fromStdString(melonVineConnector(g, 1, 1, 3)),
                              QString::fromStdString(melonVineConnector(g, 2, 1, 3)),
                              QString::fromStdString(melonVineConnector(g, 4, 2, 3)),
                              QString::fromStdString(melonVineConnector(g, 1, 3, 3))};
        QCOMPARE(got, expected);
    }

    void chart()
    {
        fixture(m_conn);
        const auto file = exportMelonVineChart(
            optionsFor(m_conn, {{1, "长房"}, {2, "二房"}, {3, "三房"}, {4, "四房"}, {1, "长房"}}));
        QVERIFY(file);
        QCOMPARE(QString::fromStdString(file->fileName), QStringLiteral("卷零一世系图瓜瓞.xls"));
        QCOMPARE(text(1, 1), QStringLiteral("湖南长沙张氏宗谱百忍堂卷零一长房卷世系瓜瓞图"));
        QCOMPARE(sheet1().rowHeight(1), 50.0);
        QCOMPARE(line(2), QStringLiteral("长房"));
        QCOMPARE(sheet1().mergedArea(2, 3)->lastColumn, 8);
        QCOMPARE(sheet1().rowHeight(2), 32.0);
        QCOMPARE(line(3), QStringLiteral("长子|┌09甲一|┯10乙一"));
        QCOMPARE(line(4), QStringLiteral("|│|└10乙二"));
        QCOMPARE(line(5), QStringLiteral("次子|└09甲二"));
        QCOMPARE(sheet1().rowHeight(5), 14.25);
        QCOMPARE(line(6), QStringLiteral("二房"));
        QCOMPARE(line(7), QStringLiteral("|—104国华|—105国强|—106林安"));
        QCOMPARE(line(8), QStringLiteral("三房"));
        QCOMPARE(line(9), QStringLiteral("四房"));
        QCOMPARE(line(10), QStringLiteral("|—01东山"));
        // A directory listed twice prints twice.
        QCOMPARE(line(11), QStringLiteral("长房"));
        QCOMPARE(line(12), QStringLiteral("长子|┌09甲一|┯10乙一"));
        QCOMPARE(sheet1().usedRange()->lastRow, 14);
        QCOMPARE(int(sheet1().format(3, 4).horizontal), int(office::HAlign::Left));
        // Relations, members, the title and the headings shrink where longer
        // than their cells, which the next member's cell may cut.
        for (const auto& [row, column] : {std::pair(3, 3), {3, 4}, {3, 5}, {1, 1}, {2, 3}})
            QVERIFY(sheet1().format(row, column).shrink);
    }

    // Later siblings with subtrees of several rows join up to the first one;
    // cells already holding a member or a glyph stay as they are.
    void siblingsJoinAcrossSubtrees()
    {
        chartsupport::makeGenealogy(m_conn);
        addRow(m_conn, 1, "长房", 0, 1);
        addRow(m_conn, 10, "甲甲", 1, 5, "长子");
        addRow(m_conn, 11, "丁丁", 1, 5, "次子");
        addRow(m_conn, 12, "戊戊", 1, 5, "三子");
        addRow(m_conn, 20, "乙一", 10, 6);
        addRow(m_conn, 21, "乙二", 10, 6);
        addRow(m_conn, 22, "乙三", 10, 6);
        addRow(m_conn, 30, "丙一", 20, 7);
        addRow(m_conn, 31, "丙二", 20, 7);
        addRow(m_conn, 32, "丙三", 22, 7);
        addRow(m_conn, 40, "己己", 12, 6);
        QVERIFY(exportMelonVineChart(optionsFor(m_conn, {{1, "长房"}})));
        const QStringList expected{QStringLiteral("长子|┌05甲甲|┯06乙一|┯07丙一"),
                                   QStringLiteral("|│|│|└07丙二"),
                                   QStringLiteral("|│|├06乙二"),
                                   QStringLiteral("|│|└06乙三|—07丙三"),
                                   QStringLiteral("次子|├05丁丁"),
                                   QStringLiteral("三子|└05戊戊|—06己己")};
        QStringList got;
        for (int row = 3; row <= 8; ++row)
            got << line(row);
        QCOMPARE(got, expected);
        QCOMPARE(sheet1().usedRange()->lastRow, 8);
    }

    void traditionalNamesOnly()
    {
        fixture(m_conn);
        store::programState().textMode = store::Traditional;
        QVERIFY(exportMelonVineChart(optionsFor(m_conn, {{2, "二房"}})));
        QCOMPARE(line(3), QStringLiteral("|—104國華|—105國強|—106林安"));
        QCOMPARE(line(2), QStringLiteral("二房"));
        QCOMPARE(text(1, 1), QStringLiteral("湖南长沙张氏宗谱百忍堂卷零一长房卷世系瓜瓞图"));
    }

    // A member without a generation number prints "0" before his name; a
    // recorded 0 keeps its two digits.
    void emptyGeneration()
    {
        chartsupport::makeGenealogy(m_conn);
        addRow(m_conn, 1, "长房", 0, 1);
        addRow(m_conn, 10, "甲一", 1, 1);
        addRow(m_conn, 11, "乙一", 10, 2);
        addRow(m_conn, 12, "乙二", 10, 0);
        QVERIFY(m_conn.execute("update 卷零一 set sdh=null where bh=11"));
        QVERIFY(exportMelonVineChart(optionsFor(m_conn, {{1, "长房"}})));
        QCOMPARE(line(3), QStringLiteral("|—01甲一|┯0乙一"));
        QCOMPARE(line(4), QStringLiteral("||└00乙二"));
    }

    // Generations below the fifth are not written; the fifth stands as a leaf.
    void fiveGenerationsOnly()
    {
        chartsupport::makeGenealogy(m_conn);
        addRow(m_conn, 1, "长房", 0, 1);
        for (int i = 0; i < 7; ++i)
            addRow(m_conn, 10 + i, "代" + std::to_string(i + 1), i == 0 ? 1 : 9 + i, 3 + i);
        QVERIFY(exportMelonVineChart(optionsFor(m_conn, {{1, "长房"}})));
        QCOMPARE(line(3), QStringLiteral("|—03代1|—04代2|—05代3|—06代4|—07代5"));
        QCOMPARE(sheet1().usedRange()->lastRow, 3);
        QCOMPARE(text(3, 9), QString());
    }

    // Every member's line fits its cell whole in the preview, however long
    // the name (1 to 10 characters) and the generation (1 to 3 digits), after
    // each connector: a shrunk line is drawn at a whole point size (as the
    // face is set) at which it fits, and its last character is not cut.
    void membersFitTheirCells_data()
    {
        QTest::addColumn<int>("length");
        for (int length = 1; length <= 10; ++length)
            QTest::addRow("%d characters", length) << length;
    }
    void membersFitTheirCells()
    {
        QFETCH(int, length);
        const QString pool = QStringLiteral("欧阳司马上官德华远光东方明诸葛");
        auto name = [&](int k) { return pool.mid(k % 5, length).toStdString(); };
        // Three first-level members (┌ ├ └) of generation 7; the first has
        // three children (┯ ├ └) of 21, the first of them one child (—) of
        // 121, who has two (┯ └) of 122.
        chartsupport::makeGenealogy(m_conn);
        addRow(m_conn, 1, "长房", 0, 1);
        for (int i = 0; i < 3; ++i) {
            addRow(m_conn, 10 + i, name(i), 1, 7);
            addRow(m_conn, 20 + i, name(i + 1), 10, 21);
        }
        addRow(m_conn, 30, name(3), 20, 121);
        addRow(m_conn, 40, name(4), 30, 122);
        addRow(m_conn, 41, name(0), 30, 122);
        ChartOptions options = optionsFor(m_conn, {{1, "长房"}});
        QVERIFY(exportMelonVineChart(options));
        const office::Sheet& s = sheet1();
        const office::PagePainter painter(s);
        QCOMPARE(painter.pageCount(), 1);
        const double scale = painter.pagination().scale();
        const QPointF origin = painter.pagination().printableArea().topLeft();
        constexpr double kDpi = 192;
        const QImage page = office::renderPage(s, 0, kDpi);
        QSet<QChar> connectors;
        int members = 0;
        for (int row = 3; row <= s.usedRange()->lastRow; ++row) {
            for (int column = 4; column <= 8; ++column) {
                const QString value = text(row, column);
                if (value.isEmpty() || value == QStringLiteral("│"))
                    continue;
                ++members;
                connectors.insert(value.front());
                const double left = origin.x() + (s.columnLeft(column) - s.columnLeft(1)) * scale;
                const double right =
                    origin.x() + (s.columnLeft(column + 1) - s.columnLeft(1)) * scale;
                const double top = origin.y() + (s.rowTop(row) - s.rowTop(1)) * scale;
                const double bottom = origin.y() + (s.rowTop(row + 1) - s.rowTop(1)) * scale;
                const double room = s.columnWidthPoints(column) - 3;
                const double width = office::drawnLineWidth(value.toStdString(), options.fontName,
                                                            false, 12);
                const double size = office::shrunkLineSize(12, width, room);
                const double drawn =
                    office::drawnLineWidth(value.toStdString(), options.fontName, false, size);
                QVERIFY2(drawn <= room, qPrintable(value));
                // Ink of the cell's box, in points on the paper.
                const double k = kDpi / 72;
                QRect ink;
                for (int y = int(top * k) + 1; y < int(bottom * k); ++y)
                    for (int x = int(left * k); x < int(right * k); ++x)
                        if (qGray(page.pixel(x, y)) < 160)
                            ink = ink.united(QRect(x, y, 1, 1));
                QVERIFY2(!ink.isEmpty(), qPrintable(value));
                const double end = (ink.right() + 1) / k;
                const double textEnd = left + (1.5 + drawn) * scale;
                // The last character's ink stops short of its advance by a
                // little of the character's side bearing.
                const double bearing = (0.15 * size + 0.5) * scale;
                QVERIFY2(end <= right - 0.5 && end > textEnd - bearing,
                         qPrintable(QStringLiteral("%1 at %2 pt: ink ends at %3, the text at %4, "
                                                   "the cell at %5")
                                        .arg(value)
                                        .arg(size)
                                        .arg(end)
                                        .arg(textEnd)
                                        .arg(right)));
            }
        }
        QCOMPARE(members, 9);
        QCOMPARE(connectors.size(), 5); // ┌ ├ └ ┯ —
    }

    // Manual breaks where a page is full, never right below a heading; the
    // preview paginates at them and every page keeps some room to spare.
    void pagesBreakAtFullPages()
    {
        chartsupport::makeGenealogy(m_conn);
        std::vector<sheets::DirectoryEntry> dirs;
        for (int d = 1; d <= 4; ++d) {
            addRow(m_conn, d, "房" + std::to_string(d), 0, d);
            dirs.push_back({d, "房" + std::to_string(d)});
            for (int i = 0; i < 25; ++i)
                addRow(m_conn, 100 * d + i, "子" + std::to_string(i), d, 3);
        }
        QVERIFY(exportMelonVineChart(optionsFor(m_conn, dirs)));
        const office::Sheet& s = sheet1();
        const std::set<int>& breaks = s.pageSetup().rowBreaks;
        QCOMPARE(int(breaks.size()), 2);
        QCOMPARE(office::Pagination(s).pageCount(), 3);
        const double usable = office::kA4HeightPoints - 50 - 40;
        int top = 1;
        for (int b : breaks) {
            QVERIFY(!text(b - 1, 3).startsWith(u'房'));
            double filled = 0;
            for (int r = top; r < b; ++r)
                filled += s.rowHeight(r);
            QVERIFY(filled <= usable * 0.98);
            QVERIFY(filled + s.rowHeight(b) > usable * 0.98 - 33);
            top = b;
        }
    }
};

QTEST_MAIN(TestMelonVine)
#include "tst_melonvine.moc"
