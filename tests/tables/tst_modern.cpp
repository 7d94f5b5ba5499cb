#include "TableWindowTest.h"
#include "platform/office/Pagination.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "support/SheetCells.h"
#include "support/StackedTexts.h"
#include "support/Texts.h"
#include "tables/ModernSheets.h"
#include "tables/ModernWindow.h"

#include <QLabel>

#include <cmath>

using namespace tables;
using testsupport::sheet1;

namespace
{

std::string at(int row, char column)
{
    return std::string(sheet1().text(row, column - 'A' + 1));
}

std::optional<office::CellRange> mergeAt(int row, char column)
{
    return sheet1().mergedArea(row, column - 'A' + 1);
}

office::LineStyle leftLine(int row, char column)
{
    return sheet1().leftLine(row, column - 'A' + 1).style;
}

office::LineStyle topLine(int row, char column)
{
    return sheet1().topLine(row, column - 'A' + 1).style;
}

// A directory of n entries, each its own member with relation and name.
ModernDirectory directoryOf(int n, const std::string& title = "长房")
{
    ModernDirectory d;
    d.title = title;
    d.description = "始祖卷";
    for (int i = 0; i < n; ++i) {
        ModernEntry e;
        e.relation = "德华长子";
        e.generation = "21";
        e.shortName = "正林";
        e.lines = {"甲", "乙"};
        d.entries.push_back(e);
    }
    return d;
}

void setPages(ModernDirectory& d, int perPage)
{
    const int n = int(d.entries.size());
    d.pageCount = n / perPage + (n % perPage ? 1 : 0);
}

SheetTexts texts()
{
    return {"华文中宋", "张氏宗谱", "百忍堂", "卷零一", false};
}

} // namespace

class TestModern : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void cleanup() { sheets::releaseExcelSession(); }

    void breadthFirstOrder()
    {
        GenealogyFixture f;
        f.addVolumes(1);
        const std::string v = "卷零一";
        f.addRow(v, 1, "长房", 0, 1);
        f.addRow(v, 5, "甲", 1, 2, "父", "1", "x");
        f.addRow(v, 3, "乙", 1, 2, "父", "1", "x");
        f.addRow(v, 6, "甲一", 5, 3, "", "1", "x");
        f.addRow(v, 8, "乙一", 3, 3, "", "1", "x");
        f.addRow(v, 9, "乙二", 3, 3, "", "1", "x");
        // Levels 3 to 6 below 甲一: the sixth is not collected.
        f.addRow(v, 10, "丙", 6, 4, "", "1", "x");
        f.addRow(v, 11, "丁", 10, 5, "", "1", "x");
        f.addRow(v, 12, "戊", 11, 6, "", "1", "x");
        f.addRow(v, 13, "己", 12, 7, "", "1", "x");
        ModernDirectory d;
        collectModernEntries(f.db(), v, 1, 64, d);
        std::vector<std::string> names;
        for (const ModernEntry& e : d.entries)
            names.push_back(e.shortName);
        QCOMPARE(names,
                 (std::vector<std::string>{"乙", "甲", "乙一", "乙二", "甲一", "丙", "丁", "戊"}));
        QCOMPARE(d.levels[0], (std::vector<int>{3, 5}));
        QCOMPARE(d.levels[1], (std::vector<int>{8, 9, 6}));
        QCOMPARE(d.entries[0].relation, std::string("父"));
        QCOMPARE(d.entries[0].generation, std::string("2"));
    }

    void entriesOfAText_data()
    {
        QTest::addColumn<QString>("js");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("lastLine");
        const QString unit = QStringLiteral("德").repeated(32); // 64 bytes
        QTest::newRow("two entries exactly") << unit.repeated(4) << 2 << QString();
        QTest::newRow("one byte more") << unit.repeated(4) + QLatin1Char('x') << 3 << QString();
        QTest::newRow("no text: one entry") << QString() << 1 << QString();
        QTest::newRow("only line breaks") << QStringLiteral("\r\n\r\n") << 1 << QString();
        // No character is split: the odd byte moves the cut before the character.
        QTest::newRow("odd bytes") << QLatin1Char('a') + unit << 1 << QStringLiteral("德");
        QTest::newRow("every break dropped, a tab a space")
            << QStringLiteral("德\r德\r\n德\n\t德") << 1 << QString();
    }
    void entriesOfAText()
    {
        QFETCH(QString, js);
        QFETCH(int, entries);
        QFETCH(QString, lastLine);
        GenealogyFixture f;
        f.addVolumes(1);
        f.addRow("卷零一", 1, "长房", 0, 1);
        f.addRow("卷零一", 2, "张德华", 1, 20, "张公长子", "1", js.toStdString());
        ModernDirectory d;
        collectModernEntries(f.db(), "卷零一", 1, 64, d);
        QCOMPARE(int(d.entries.size()), entries);
        QCOMPARE(d.entries[0].shortName, std::string("张德"));
        QCOMPARE(d.entries[0].generation, std::string("20"));
        for (std::size_t i = 1; i < d.entries.size(); ++i)
            QVERIFY(d.entries[i].relation.empty() && d.entries[i].shortName.empty());
        if (!lastLine.isEmpty())
            QCOMPARE(QString::fromStdString(d.entries.back().lines[1]), lastLine);
        if (js.contains(QLatin1Char('\t')))
            QCOMPARE(d.entries[0].lines[0], std::string("德德德　德"));
    }

    // Every character of a text with digits, letters and line breaks is
    // printed in the vertical table, at most 32 full-width characters a line.
    void verticalLinesKeepEveryCharacter_data() { testsupport::addStackedTextRows(); }
    void verticalLinesKeepEveryCharacter()
    {
        QFETCH(QString, text);
        GenealogyFixture f;
        f.addVolumes(1);
        f.addRow("卷零一", 1, "长房", 0, 1);
        f.addRow("卷零一", 2, "张德华", 1, 20, "张公长子", "1", text.toStdString());
        sheets::openExcelSession();
        TableProgress progress;
        ModernVerticalSheet sheet(texts(), progress);
        ModernOptions o;
        o.volumeTable = "卷零一";
        o.roots = sheets::directoryEntries(f.db(), o.volumeTable);
        runModernTables(f.db(), o, sheet, progress);
        QCOMPARE(sheet.pagesWritten(), 1);
        QString printed;
        for (int j = 1; j <= 10; ++j) { // entry j: first line in U, T, ..; second in T, R, ..
            const char c1 = char('T' - 2 * (j - 1));
            for (const char c : {char(c1 + 1), c1}) {
                const QString line = QString::fromStdString(at(4, c));
                QVERIFY2(testsupport::fitsStackedLine(line, 32), qPrintable(line));
                printed += line;
            }
        }
        QCOMPARE(printed, testsupport::stackedCharacters(text));
    }

    void sameNameDirectoriesAndEmptyOnes()
    {
        GenealogyFixture f;
        f.addVolumes(1);
        const std::string v = "卷零一";
        f.addRow(v, 1, "长房", 0, 1);
        f.addRow(v, 2, "甲", 1, 1, "", "1", "x");
        f.addRow(v, 3, "长房", 0, 2);
        f.addRow(v, 4, "乙", 3, 1, "", "1", "x");
        f.addRow(v, 5, "空房", 0, 3);
        f.addRow(v, 6, "三房", 0, 4);
        f.addRow(v, 7, "丙", 6, 1, "", "1", "x");
        sheets::openExcelSession();
        TableProgress progress;
        ModernVerticalSheet sheet(texts(), progress);
        ModernOptions o;
        o.volumeTable = v;
        o.roots = sheets::directoryEntries(f.db(), v);
        runModernTables(f.db(), o, sheet, progress);
        // Each directory prints its own members; the empty one takes no page.
        QCOMPARE(sheet.pagesWritten(), 3);
        QCOMPARE(at(3, 'T'), std::string("甲"));
        QCOMPARE(at(10, 'T'), std::string("乙"));
        QCOMPARE(at(17, 'T'), std::string("丙"));
        QCOMPARE(at(15, 'V'), std::string("三房"));
    }

    // A relation of up to the 8 characters the store keeps, a generation of
    // any number and a long title are written at sizes at which their
    // stacked columns fit their boxes (whole ems a character, lines 1.1875 em
    // apart); short ones keep their sizes.
    void verticalTextsFitTheirBoxes_data()
    {
        QTest::addColumn<QString>("relation");
        QTest::addColumn<QString>("generation");
        QTest::addColumn<int>("titleLength");
        QTest::addColumn<bool>("shrunk");
        QTest::newRow("short") << QStringLiteral("德华长子") << QStringLiteral("21") << 2 << false;
        QTest::newRow("seven") << QStringLiteral("欧阳司马上长子") << QStringLiteral("121") << 40
                               << true;
        QTest::newRow("eight") << QStringLiteral("欧阳司马上次长子") << QStringLiteral("32767")
                               << 50 << true;
    }
    void verticalTextsFitTheirBoxes()
    {
        QFETCH(QString, relation);
        QFETCH(QString, generation);
        QFETCH(int, titleLength);
        QFETCH(bool, shrunk);
        sheets::openExcelSession();
        TableProgress progress;
        setModernVerticalColumnWidths();
        ModernVerticalSheet s(texts(), progress);
        ModernDirectory d = directoryOf(1, testsupport::repeated("德", titleLength));
        d.entries[0].relation = relation.toStdString();
        d.entries[0].generation = generation.toStdString();
        setPages(d, 10);
        s.writePages(d);
        struct Box {
            int row;
            char column;
            double size;
        };
        const Box boxes[] = {{1, 'T', 14}, {2, 'T', 14}, {1, 'V', 18}};
        const office::Sheet& sheet = sheet1();
        for (const Box& box : boxes) {
            const office::CellRange area = *mergeAt(box.row, box.column);
            const office::CellFormat& f = sheet.format(area.firstRow, area.firstColumn);
            const double size = f.fontSize;
            const double width =
                sheet.columnLeft(area.lastColumn + 1) - sheet.columnLeft(area.firstColumn) - 3;
            const double height = sheet.rowTop(area.lastRow + 1) - sheet.rowTop(area.firstRow) - 2;
            const double count = QString::fromStdString(at(box.row, box.column)).size();
            const double perColumn = std::floor(height / (size * 14.25 / 12));
            QVERIFY(f.stacked && f.wrap);
            QVERIFY2(std::ceil(count / perColumn) * size <= width,
                     qPrintable(QStringLiteral("%1 characters at %2 pt in %3 x %4 pt")
                                    .arg(count)
                                    .arg(size)
                                    .arg(width)
                                    .arg(height)));
            QCOMPARE(size < box.size, shrunk);
        }
    }

    void verticalPages()
    {
        sheets::openExcelSession();
        TableProgress progress;
        sheets::setPageMargins(50, 50, 50, 41);
        setModernVerticalColumnWidths();
        ModernVerticalSheet s(texts(), progress);
        ModernDirectory d = directoryOf(11);
        d.entries[1].relation.clear(); // a continuation: no line on its right
        setPages(d, 10);
        s.writePages(d);
        // Page 1: information in A, title in V; entry 1 in T:U.
        QCOMPARE(at(1, 'A'), std::string("张氏宗谱"));
        QCOMPARE(*mergeAt(1, 'A'), *office::parseRange("A1:A3"));
        QCOMPARE(at(6, 'A'), std::string("第一页"));
        QCOMPARE(at(7, 'A'), std::string("百忍堂"));
        QCOMPARE(at(1, 'V'), std::string("长房"));
        QCOMPARE(*mergeAt(1, 'V'), *office::parseRange("V1:V7"));
        QCOMPARE(at(1, 'T'), std::string("德华长子"));
        QCOMPARE(at(2, 'T'), std::string("廿一"));
        QCOMPARE(at(3, 'T'), std::string("正林"));
        QCOMPARE(at(4, 'U'), std::string("甲"));
        QCOMPARE(at(4, 'T'), std::string("乙"));
        QCOMPARE(*mergeAt(5, 'U'), *office::parseRange("U4:U7"));
        QCOMPARE(at(3, 'B'), std::string("正林")); // entry 10
        // Member lines: right edge of first entries only; a full page has no left line.
        QCOMPARE(leftLine(1, 'W'), office::LineStyle::Double);
        QCOMPARE(leftLine(5, 'T'), office::LineStyle::None); // entry 2 has no relation
        QCOMPARE(leftLine(5, 'R'), office::LineStyle::Thin); // entry 3 opens a member
        QCOMPARE(leftLine(5, 'A'), office::LineStyle::Double);
        // Page 2 mirrors: information in V, title in A; one entry with a left line.
        QCOMPARE(at(8, 'V'), std::string("张氏宗谱"));
        QCOMPARE(at(13, 'V'), std::string("第二页"));
        QCOMPARE(at(8, 'A'), std::string("长房"));
        QCOMPARE(at(10, 'T'), std::string("正林"));
        QCOMPARE(leftLine(12, 'T'), office::LineStyle::Thin);
        QVERIFY(at(10, 'R').empty());
        QCOMPARE(topLine(9, 'B'), office::LineStyle::Thin); // frames span the page
        QCOMPARE(sheet1().rowHeight(8), 42.0);
        QCOMPARE(sheet1().rowHeight(14), 146.25);
        QCOMPARE(sheet1().pageSetup().rowBreaks, (std::set<int>{8}));
        QCOMPARE(office::Pagination(sheet1()).pageCount(), 2);

        // A second directory starts on page 3 and numbers on.
        ModernDirectory e = directoryOf(25, "二房");
        setPages(e, 10);
        s.writePages(e);
        QCOMPARE(at(20, 'A'), std::string("第三页"));
        QCOMPARE(at(27, 'V'), std::string("第四页"));
        QCOMPARE(s.pagesWritten(), 5);
    }

    // Two directories of 3 and 2 pages: the second starts on an even page, so
    // its even page centres the genealogy name and its odd page tops the hall name.
    void verticalSideAlignments_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<char>("info");
        QTest::addColumn<bool>("registerTop");
        QTest::addColumn<bool>("hallTop");
        QTest::newRow("page 1") << 1 << 'A' << true << false;
        QTest::newRow("page 2") << 2 << 'V' << true << false;
        QTest::newRow("page 3") << 3 << 'A' << true << false;
        QTest::newRow("page 4") << 4 << 'V' << false << false;
        QTest::newRow("page 5") << 5 << 'A' << true << true;
    }
    void verticalSideAlignments()
    {
        QFETCH(int, page);
        QFETCH(char, info);
        QFETCH(bool, registerTop);
        QFETCH(bool, hallTop);
        sheets::openExcelSession();
        TableProgress progress;
        ModernVerticalSheet s(texts(), progress);
        ModernDirectory d = directoryOf(30);
        setPages(d, 10);
        s.writePages(d);
        ModernDirectory e = directoryOf(20, "二房");
        setPages(e, 10);
        s.writePages(e);
        QCOMPARE(s.pagesWritten(), 5);
        const int r = (page - 1) * 7;
        QCOMPARE(at(r + 1, info), std::string("张氏宗谱"));
        QCOMPARE(at(r + 7, info), std::string("百忍堂"));
        const auto top = office::VAlign::Top;
        const auto centre = office::VAlign::Center;
        QCOMPARE(sheet1().format(r + 1, info - 'A' + 1).vertical, registerTop ? top : centre);
        QCOMPARE(sheet1().format(r + 7, info - 'A' + 1).vertical, hallTop ? top : centre);
    }

    void horizontalPages()
    {
        sheets::openExcelSession();
        TableProgress progress;
        sheets::setPageMargins(50, 50, 50, 41);
        setModernHorizontalColumnWidths();
        ModernHorizontalSheet s(texts(), progress);
        ModernDirectory d = directoryOf(30);
        setPages(d, 15);
        s.writePages(d);
        ModernDirectory e = directoryOf(16, "二房");
        e.entries[15].relation.clear();
        setPages(e, 15);
        s.writePages(e);
        // Page 1: title in A, information in F.
        QCOMPARE(at(1, 'A'), std::string("长房"));
        QCOMPARE(*mergeAt(1, 'A'), *office::parseRange("A1:A30"));
        QCOMPARE(at(1, 'F'), std::string("张氏宗谱"));
        QCOMPARE(at(20, 'F'), std::string("第一页"));
        QCOMPARE(at(1, 'B'), std::string("德华长子"));
        QCOMPARE(at(1, 'C'), std::string("廿一"));
        QCOMPARE(at(1, 'D'), std::string("正林"));
        QCOMPARE(at(1, 'E'), std::string("甲"));
        QCOMPARE(at(2, 'E'), std::string("乙"));
        // Page 2 starts at row 32; slot 15 takes rows 60 and 61; row 62 is a 3-point strip.
        QCOMPARE(at(32, 'F'), std::string("长房"));
        QCOMPARE(at(32, 'A'), std::string("张氏宗谱"));
        QCOMPARE(at(60, 'D'), std::string("正林"));
        QCOMPARE(sheet1().rowHeight(62), 3.0);
        QCOMPARE(sheet1().rowHeight(61), 24.0);
        // Page 4 holds one entry, without relation: a bottom line, no top line.
        QCOMPARE(at(94 + 19, 'A'), std::string("第四页"));
        QCOMPARE(topLine(96, 'E'), office::LineStyle::Thin);
        QCOMPARE(topLine(95, 'E'), office::LineStyle::None);
        QCOMPARE(topLine(65, 'E'), office::LineStyle::Thin);
        QCOMPARE(sheet1().pageSetup().rowBreaks, (std::set<int>{32, 63, 94}));
        QCOMPARE(office::Pagination(sheet1()).pageCount(), 4);
    }

    void windowsGenerate_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::newRow("vertical") << true;
        QTest::newRow("horizontal") << false;
    }
    void windowsGenerate()
    {
        QFETCH(bool, vertical);
        GenealogyFixture f;
        fillLineage(f);
        ui::ScriptedDialogService script;
        ModernWindow w(vertical);
        QCOMPARE(w.windowTitle(), vertical ? QStringLiteral("世系_现代竖置表窗口")
                                           : QStringLiteral("世系_现代横打印预览窗口"));
        QCOMPARE(w.generateButton()->objectName(), vertical
                                                       ? QStringLiteral("查询按钮_世系EXCEL")
                                                       : QStringLiteral("查询按钮_世系现代横"));
        const QString snapshot = vertical ? QStringLiteral("modern-v") : QStringLiteral("modern-h");
        runGenerate(script, w.generateButton(), snapshot);
        const QString folder =
            vertical ? QStringLiteral("世系现代竖排") : QStringLiteral("世系现代横排");
        const QString path = savedFile(folder, QStringLiteral("卷零一现代.xlsx"), snapshot);
        QCOMPARE(script.messages().value(0), QStringLiteral("OK!文件已经保存至") + path);
        QCOMPARE(script.shown().at(1).kind, QStringLiteral("preview"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.statusLabel()->text(), QStringLiteral("置数据完毕！"));
        QVERIFY(sheets::openWorkbookFile(path.toStdString()));
        if (vertical) {
            QCOMPARE(sheets::readCellText(1, 3, 20), std::string("德华"));
            QCOMPARE(sheets::readCellText(1, 1, 22), std::string("长房"));
        } else {
            QCOMPARE(sheets::readCellText(1, 1, 4), std::string("德华"));
            QCOMPARE(sheets::readCellText(1, 1, 1), std::string("长房"));
        }
    }
};

QTEST_MAIN(TestModern)
#include "tst_modern.moc"
