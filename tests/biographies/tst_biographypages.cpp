// Biography pages on the workbook model: text cuts, pages and their numbers,
// the three page geometries, photos inside their pages.
#include "biographies/BiographyPages.h"
#include "biographies/BiographySheet.h"
#include "platform/office/CellRange.h"
#include "platform/office/Pagination.h"
#include "platform/office/XlsxWriter.h"
#include "platform/text/ByteText.h"
#include "platform/text/ChineseScript.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "support/PaintedTexts.h"
#include "support/QtStrings.h"
#include "support/SheetCells.h"
#include "support/StackedTexts.h"
#include "support/Texts.h"
#include "support/XlsxCells.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace biographies;

using testsupport::cellText;
using testsupport::q;
using testsupport::repeated;
using testsupport::sheet1;

namespace
{

// n distinct Chinese characters.
std::string hanzi(int n, char32_t first = 0x4E00)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        const char32_t c = first + char32_t(i % 2000);
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

std::vector<BiographyPage> pagesOf(BiographyLayout layout, const std::vector<BiographyEntry>& e,
                                   bool filter = false)
{
    return buildBiographyPages(layout, e, filter,
                               [](const BiographyEntry& x) { return "/photo/" + x.mz; });
}

QString mergedAt(const char* cell)
{
    const auto r = office::parseRange(cell);
    const auto m = sheet1().mergedArea(r->firstRow, r->firstColumn);
    return m ? q(office::rangeName(*m)) : QString();
}

// Top of a row in points from the sheet's top.
double topOfRow(int row)
{
    return sheet1().rowTop(row);
}

BiographySheetTexts sheetTexts()
{
    return {"张氏宗谱", "百忍堂", "卷零二", "传记一", "华文中宋", 17, false};
}

} // namespace

class TestBiographyPages : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::string m_photo;

  private Q_SLOTS:
    void initTestCase()
    {
        QImage image(60, 90, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        m_photo = (m_dir.path() + QStringLiteral("/p.jpg")).toStdString();
        QVERIFY(image.save(q(m_photo), "JPEG"));
    }
    void cleanup() { sheets::releaseExcelSession(); }

    void cutsKeepCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("pad");
        QTest::addColumn<int>("units");
        QTest::newRow("even") << q(hanzi(61)) << 60 << true << 3;
        QTest::newRow("ascii inside") << q("a" + hanzi(30)) << 60 << true << 2;
        QTest::newRow("ascii one-range") << q(hanzi(10) + "x" + hanzi(790)) << 1560 << false << 2;
        QTest::newRow("odd only") << QStringLiteral("abc") << 52 << true << 1;
        QTest::newRow("empty") << QString() << 52 << true << 0;
    }
    void cutsKeepCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, unit);
        QFETCH(bool, pad);
        QFETCH(int, units);
        const std::string t = text.toStdString();
        const auto cut = cutUnits(t, unit, pad);
        QCOMPARE(int(cut.size()), units);
        std::string joined;
        for (const std::string& u : cut) {
            QVERIFY(text::byteLength(u) <= std::size_t(unit));
            if (pad)
                QCOMPARE(text::byteLength(u), std::size_t(unit));
            QVERIFY(QString::fromUtf8(u.data(), qsizetype(u.size())).toUtf8() ==
                    QByteArray(u.data(), qsizetype(u.size()))); // whole characters
            joined += u;
        }
        // Nothing is lost: the padding is all that was added.
        QCOMPARE(q(joined).remove(QChar(0x3000)).remove(QLatin1Char(' ')), text);
    }

    void pageCounts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pages");
        const int rows = int(BiographyLayout::Rows), one = int(BiographyLayout::Horizontal),
                  vert = int(BiographyLayout::Vertical);
        QTest::newRow("rows 26 chars") << rows << q(hanzi(26)) << 1;
        QTest::newRow("rows 30 lines of 26") << rows << q(repeated(hanzi(26) + "\r\n", 30)) << 1;
        QTest::newRow("rows 40 short lines") << rows << q(repeated("短句\r\n", 40)) << 2;
        QTest::newRow("rows blank lines") << rows << q(repeated("甲\r\n\r\n", 30)) << 1;
        QTest::newRow("one 1560") << one << q(hanzi(780)) << 1;
        QTest::newRow("one 1562") << one << q(hanzi(781)) << 2;
        QTest::newRow("vertical 900") << vert << q(hanzi(450)) << 1;
        QTest::newRow("vertical 902") << vert << q(hanzi(451)) << 2;
        QTest::newRow("vertical odd") << vert << q("x" + hanzi(5)) << 1;
        QTest::newRow("empty") << vert << QString() << 0;
    }
    void pageCounts()
    {
        QFETCH(int, layout);
        QFETCH(QString, text);
        QFETCH(int, pages);
        const auto built = pagesOf(BiographyLayout(layout), {{1, "甲", text.toStdString(), "0"}});
        QCOMPARE(int(built.size()), pages);
        for (const BiographyPage& p : built)
            QCOMPARE(int(p.body.size()), layoutParameters(BiographyLayout(layout)).unitsPerPage);
    }

    void rowLinesStartParagraphs()
    {
        const auto pages =
            pagesOf(BiographyLayout::Rows, {{1, "甲", hanzi(27) + "\r\n\r\nab\r\n", "0"}});
        QCOMPARE(pages.size(), std::size_t(1));
        const auto body = [&](int j) { return q(std::string(pages[0].body[std::size_t(j)])); };
        QCOMPARE(body(0), q(hanzi(26)));
        QCOMPARE(body(1), q(hanzi(27).substr(26 * 3) + repeated("　", 25)));
        QCOMPARE(body(2), q("ａｂ" + repeated("　", 24))); // half width printed full width
        QCOMPARE(body(3), QString());
    }

    // A tab prints as a full-width space and a lone CR or LF ends a row
    // line as CR LF does, so no row holds either.
    void rowLinesOfTabsAndLoneBreaks()
    {
        const auto pages = pagesOf(BiographyLayout::Rows,
                                   {{1, "甲", "\t" + hanzi(26) + "\r" + hanzi(2) + "\n\t乙", "0"}});
        QCOMPARE(pages.size(), std::size_t(1));
        const auto body = [&](int j) { return q(std::string(pages[0].body[std::size_t(j)])); };
        QCOMPARE(body(0), q("　" + hanzi(25)));
        QCOMPARE(body(1), q(hanzi(26).substr(25 * 3) + repeated("　", 25)));
        QCOMPARE(body(2), q(hanzi(2) + repeated("　", 24)));
        QCOMPARE(body(3), q("　乙" + repeated("　", 24)));
        QCOMPARE(body(4), QString());
        // The name row is one line, in either reading direction.
        QCOMPARE(q(printedName(BiographyLayout::Rows, "张\r\n三\t")), QStringLiteral("张三　"));
        QCOMPARE(q(printedName(BiographyLayout::Vertical, "张\r\n三\t")), QStringLiteral("　三张"));
    }

    void entriesNumberOnAndPhotos()
    {
        const std::vector<BiographyEntry> entries{
            {1, "甲", hanzi(1000), "0"}, // 2 one-range pages
            {2, "乙", "", "0"},          // no page
            {3, "丙", "", "1"},          // photo without text: one page
            {4, "丁", hanzi(900), "1"},  // photo: 2 pages, no body
            {5, "Ab1", hanzi(3), "0"}};
        const auto pages = pagesOf(BiographyLayout::Horizontal, entries);
        QCOMPARE(pages.size(), std::size_t(6));
        QCOMPARE(pages[1].body[0].size(), std::size_t(440 / 2 * 3));
        QVERIFY(pages[2].isPhotoPage);
        QCOMPARE(q(pages[2].photoPath), QStringLiteral("/photo/丙"));
        QVERIFY(pages[3].isPhotoPage && pages[4].isPhotoPage && pages[3].body.empty());
        QCOMPARE(pages[5].name, std::string("Ab1"));
        QCOMPARE(q(printedName(BiographyLayout::Rows, "Ab1")), QStringLiteral("Ａｂ１"));
        QCOMPARE(q(printedName(BiographyLayout::Vertical, "张三A")), QStringLiteral("Ａ三张"));
    }

    void punctuationFilter()
    {
        QCOMPARE(q(removePunctuation("，生于1949年。\r\n卒于（己未）")),
                 QStringLiteral("生于　年　卒于　己未"));
    }

    void pageLabels_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("label");
        QTest::newRow("1") << 1 << QStringLiteral("第一页");
        QTest::newRow("11") << 11 << QStringLiteral("第十一页");
        QTest::newRow("20") << 20 << QStringLiteral("第廿页");
        QTest::newRow("30") << 30 << QStringLiteral("第卅页");
        QTest::newRow("40") << 40 << QStringLiteral("第四十页");
    }
    void pageLabels()
    {
        QFETCH(int, page);
        QFETCH(QString, label);
        QCOMPARE(q(pageLabel(page)), label);
    }

    // From page 1000 on the label is longer than its cell: it shrinks to fit
    // in every layout, while the other side cells keep their size.
    void longPageLabelShrinks_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("labelRow");
        QTest::addColumn<int>("nameRow");
        QTest::newRow("rows") << int(BiographyLayout::Rows) << 21 << 2;
        QTest::newRow("one range") << int(BiographyLayout::Horizontal) << 6 << 3;
        QTest::newRow("vertical") << int(BiographyLayout::Vertical) << 6 << 3;
    }
    void longPageLabelShrinks()
    {
        QFETCH(int, layout);
        QFETCH(int, labelRow);
        QFETCH(int, nameRow);
        sheets::openExcelSession();
        writeBiographySideColumn(BiographyLayout(layout), 1025, 1, 'P', sheetTexts());
        QCOMPARE(cellText(sheet1(), labelRow, 16), QStringLiteral("第一千零二十五页"));
        QVERIFY(sheet1().format(labelRow, 16).shrink);
        QVERIFY(!sheet1().format(nameRow, 16).shrink);
    }

    // Every text of the side column, the long page labels (7 to 9
    // characters) and a genealogy name too tall for its cell among them, is
    // painted at the size written into the workbook, and at that size stands
    // in its cell's height one character under the other at the 1.1875 em
    // the preview and Excel space them, which LibreOffice's 1.045-1.065 for
    // the Song face does not exceed.
    void sideTextsArePaintedAtTheWrittenSizeAndFitTheirCells_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("genealogy");
        const struct {
            const char* name;
            BiographyLayout layout;
        } layouts[] = {{"rows", BiographyLayout::Rows},
                       {"one range", BiographyLayout::Horizontal},
                       {"vertical", BiographyLayout::Vertical}};
        for (const auto& l : layouts) {
            for (const int page : {1010, 1011, 1111})
                QTest::addRow("%s, page %d", l.name, page)
                    << int(l.layout) << page << QStringLiteral("张氏宗谱");
            QTest::addRow("%s, five-character name", l.name)
                << int(l.layout) << 1 << QStringLiteral("欧阳氏宗谱");
        }
    }
    void sideTextsArePaintedAtTheWrittenSizeAndFitTheirCells()
    {
        QFETCH(int, layout);
        QFETCH(int, page);
        QFETCH(QString, genealogy);
        const bool rows = BiographyLayout(layout) == BiographyLayout::Rows;
        sheets::openExcelSession();
        office::Sheet& sheet = sheet1();
        sheet.setColumnWidth(1, 16, kBiographyColumnWidth);
        if (rows)
            sheet.setRowHeight(1, 31, 23);
        else
            sheet.setRowHeight(2, 6, 138);
        BiographySheetTexts texts = sheetTexts();
        texts.genealogyName = genealogy.toStdString();
        writeBiographySideColumn(BiographyLayout(layout), page, 0, 'P', texts);
        sheets::setPageMargins(50, 50, 50, 41);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("侧栏.xlsx"));
        QVERIFY(office::saveXlsx(*sheets::excelSession().excelApp, path.toStdString()));
        const auto painted = testsupport::paintedTexts(sheet, 0);
        const double scale = office::printScale(sheet) / 100.0;
        // Cells are painted one after the other, top to bottom.
        const int firstRows[] = {1, 8, 14, 20, 26};
        const int lastRows[] = {7, 13, 19, 25, 31};
        std::size_t next = 0;
        for (int i = 0; i < 5; ++i) {
            const int first = rows ? firstRows[i] : 2 + i, last = rows ? lastRows[i] : 2 + i;
            const QString text = cellText(sheet, first, 16);
            const double written =
                testsupport::cellFontSize(path, QStringLiteral("P%1").arg(first));
            QVERIFY(next + std::size_t(text.size()) <= painted.size());
            for (const QChar c : text) {
                QCOMPARE(painted[next].text, QString(c));
                QCOMPARE(painted[next].size, written * scale);
                ++next;
            }
            const double height = sheet.rowTop(last + 1) - sheet.rowTop(first);
            QVERIFY2(text.size() * written * 14.25 / 12 <= height - 2,
                     qPrintable(text + u' ' + QString::number(written)));
        }
        QCOMPARE(next, painted.size());
        QCOMPARE(cellText(sheet, rows ? 20 : 5, 16), q(pageLabel(page)));
    }

    void rowLineSheet()
    {
        sheets::openExcelSession();
        auto pages =
            pagesOf(BiographyLayout::Rows,
                    {{1, "张三", repeated(hanzi(26) + "\r\n", 31), "0"}, {2, "李四", "", "1"}});
        pages[2].photoPath = m_photo;
        writeBiographySheet(BiographyLayout::Rows, pages, sheetTexts());
        QCOMPARE(pages.size(), std::size_t(3));
        // Page 1: text A:O, side column P; page 2: B:P and A.
        QCOMPARE(mergedAt("A2"), QStringLiteral("A2:O2"));
        QCOMPARE(cellText(sheet1(), "A2"), q(hanzi(26)));
        QCOMPARE(mergedAt("A1"), QStringLiteral("A1:O1"));
        QCOMPARE(cellText(sheet1(), "A1"), QStringLiteral("张三"));
        QCOMPARE(mergedAt("P1"), QStringLiteral("P1:P7"));
        QCOMPARE(cellText(sheet1(), "P1"), QStringLiteral("张氏宗谱"));
        QCOMPARE(mergedAt("P26"), QStringLiteral("P26:P31"));
        QCOMPARE(mergedAt("B32"), QStringLiteral("B32:P32"));
        QCOMPARE(mergedAt("B33"), QStringLiteral("B33:P33"));
        QCOMPARE(mergedAt("A32"), QStringLiteral("A32:A38"));
        QCOMPARE(cellText(sheet1(), "A51"), QStringLiteral("第二页"));
        QCOMPARE(sheet1().rowHeight(32), sheet1().rowHeight(1));
        QVERIFY(sheet1().format(33, 2).shrink);
        QCOMPARE(sheet1().topLine(32, 1).style, office::LineStyle::Double);
        QCOMPARE(sheet1().topLine(63, 5).style, office::LineStyle::Double);
        QVERIFY(sheet1().pageSetup().rowBreaks.count(32) &&
                sheet1().pageSetup().rowBreaks.count(63));
        // Page 3 is a photo page: the 2:3 picture in its shape, centred in
        // the 445 x 670 box at left 4 inside the page.
        QCOMPARE(sheet1().pictures().size(), std::size_t(1));
        const auto& pic = sheet1().pictures()[0];
        QCOMPARE(sheet1().pictureLeft(pic), 4.0);
        QCOMPARE(pic.width, 445.0);
        QCOMPARE(pic.height, 667.5);
        QCOMPARE(sheet1().pictureTop(pic), topOfRow(63) + 38 + (670 - 667.5) / 2);
        QVERIFY(!sheet1().mergedArea(64, 1)); // body rows of a photo page stay unmerged
        QCOMPARE(office::Pagination(sheet1()).pageCount(), 3);
    }

    // Every character of a text with digits, letters and line breaks is
    // printed, one full-width character to a line of the column.
    void verticalColumnsKeepEveryCharacter_data() { testsupport::addStackedTextRows(); }
    void verticalColumnsKeepEveryCharacter()
    {
        QFETCH(QString, text);
        sheets::openExcelSession();
        const auto pages =
            pagesOf(BiographyLayout::Vertical, {{1, "张三", text.toStdString(), "0"}});
        QCOMPARE(pages.size(), std::size_t(1));
        writeBiographySheet(BiographyLayout::Vertical, pages, sheetTexts());
        QString printed;
        for (int column = 16; column >= 2; --column) { // P .. B, right to left
            const QString line = cellText(sheet1(), 2, column);
            QVERIFY2(testsupport::fitsStackedLine(line, 30), qPrintable(line));
            printed += line;
        }
        while (printed.endsWith(QChar(0x3000)))
            printed.chop(1);
        QString expected = testsupport::stackedCharacters(text, QString(QChar(0x3000)));
        while (expected.endsWith(QChar(0x3000)))
            expected.chop(1);
        QCOMPARE(printed, expected);
    }

    void verticalSheet()
    {
        sheets::openExcelSession();
        auto pages = pagesOf(BiographyLayout::Vertical,
                             {{1, "张三丰", hanzi(61), "0"}, {2, "李四", "", "1"}});
        pages[1].photoPath = m_photo;
        BiographySheetTexts texts = sheetTexts();
        texts.traditional = true;
        writeBiographySheet(BiographyLayout::Vertical, pages, texts);
        QCOMPARE(mergedAt("P2"), QStringLiteral("P2:P6"));
        QCOMPARE(cellText(sheet1(), "P2"), q(text::convertToTraditional(hanzi(30))));
        QCOMPARE(cellText(sheet1(), "N2"),
                 q(text::convertToTraditional(hanzi(61).substr(60 * 3)) + repeated("　", 29)));
        QVERIFY(sheet1().format(2, 16).stacked);
        QCOMPARE(mergedAt("B1"), QStringLiteral("B1:P1"));
        QCOMPARE(cellText(sheet1(), "B1"), QStringLiteral("豐三張")); // reversed, traditional
        QCOMPARE(cellText(sheet1(), "A2"), QStringLiteral("張氏宗譜"));
        QCOMPARE(cellText(sheet1(), "A3"), QStringLiteral("卷零二"));
        QCOMPARE(cellText(sheet1(), "A5"), QStringLiteral("第一页"));
        // Page 2 (even): side column P, name row A:O, picture at left 4.
        QCOMPARE(mergedAt("A7"), QStringLiteral("A7:O7"));
        QCOMPARE(cellText(sheet1(), "P11"), QStringLiteral("第二页"));
        const auto& pic = sheet1().pictures().at(0);
        QCOMPARE(sheet1().pictureLeft(pic), 4.0);
        QCOMPARE(sheet1().pictureTop(pic), topOfRow(7) + 40.5 + (685 - 667.5) / 2);
    }

    // The vertical layout counts a page when it begins it, the others when
    // they have written it.
    void progressCountsPages_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("countedWhenWritten");
        QTest::newRow("rows") << int(BiographyLayout::Rows) << true;
        QTest::newRow("one range") << int(BiographyLayout::Horizontal) << true;
        QTest::newRow("vertical") << int(BiographyLayout::Vertical) << false;
    }
    void progressCountsPages()
    {
        QFETCH(int, layout);
        QFETCH(bool, countedWhenWritten);
        sheets::openExcelSession();
        const auto pages = pagesOf(BiographyLayout(layout), {{1, "甲", hanzi(2000), "0"}});
        QVERIFY(pages.size() >= 2);
        const int rows = layoutParameters(BiographyLayout(layout)).rowsPerPage;
        std::vector<int> counted;
        writeBiographySheet(BiographyLayout(layout), pages, sheetTexts(), [&](int page) {
            counted.push_back(page);
            const int firstRow = (page - 1) * rows + 1;
            // Column B lies in the name row of either side.
            QCOMPARE(bool(sheet1().mergedArea(firstRow, 2)), countedWhenWritten);
        });
        QCOMPARE(counted.size(), pages.size());
        for (std::size_t i = 0; i < counted.size(); ++i)
            QCOMPARE(counted[i], int(i) + 1);
    }

    void sixtyPhotoPagesStayInsideTheirPages()
    {
        sheets::openExcelSession();
        std::vector<BiographyEntry> entries;
        for (int i = 1; i <= 60; ++i)
            entries.push_back(
                {i, "某" + std::to_string(i), i % 3 ? hanzi(20) : "", i % 3 ? "0" : "1"});
        for (auto layout : {BiographyLayout::Rows, BiographyLayout::Horizontal}) {
            sheets::openExcelSession();
            auto pages = buildBiographyPages(layout, entries, false,
                                             [this](const BiographyEntry&) { return m_photo; });
            QCOMPARE(pages.size(), std::size_t(60));
            writeBiographySheet(layout, pages, sheetTexts());
            const office::Pagination pagination(sheet1());
            QCOMPARE(pagination.pageCount(), 60);
            QCOMPARE(sheet1().pictures().size(), std::size_t(20));
            const int rows = layoutParameters(layout).rowsPerPage;
            int page = 0;
            for (const auto& pic : sheet1().pictures()) {
                // The picture's page: the one holding the row under its top.
                while (pagination.page(page).lastRow < pic.anchorRow)
                    ++page;
                const auto cells = pagination.page(page);
                QCOMPARE((cells.firstRow - 1) % rows, 0);
                const double top = topOfRow(cells.firstRow);
                const LayoutParameters& p = layoutParameters(layout);
                QCOMPARE(sheet1().pictureTop(pic),
                         top + p.pictureOffsetTop + (p.pictureHeight - pic.height) / 2);
                QVERIFY(sheet1().pictureTop(pic) + pic.height <= topOfRow(cells.lastRow + 1));
            }
        }
    }
};

QTEST_MAIN(TestBiographyPages)
#include "tst_biographypages.moc"
