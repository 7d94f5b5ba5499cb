/*
 * Checks the sheet helpers that write into a session's active workbook: what writeRange keeps,
 * refuses, merges and borders, and how values with control characters land. It also checks that
 * CellWriter and the corner-based overloads leave the same sheet as writeRange on a reference, and
 * covers the smaller helpers for column letters, sizes, page setup, reading text, pictures and
 * opening files. init releases and reopens the session, so every test starts from an empty sheet
 * 1. Most checks go through describe, which turns one property of one cell into text. Data rows
 * therefore compare plain strings, and whole areas are snapshotted as lists and compared between
 * two ways of writing them.
 */
#include "platform/office/CellRange.h"
#include "platform/office/PictureFile.h"
#include "platform/ui/PaintedWhileBusy.h"
#include "sheets/CellWriter.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "support/SheetCells.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <optional>
#include <type_traits>

using namespace sheets;
using testsupport::sheet1;
using Action = std::function<void()>;
// These declarations let actions, formats and cell ranges serve as QTest data columns.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(sheets::RangeFormat)
Q_DECLARE_METATYPE(office::CellRange)

namespace
{

QString lineText(const office::GridLine& line)
{
    // Any style other than none or double reads as thin. A colour is added as six hex digits only
    // on a drawn line whose rgb is non-zero, so rgb 0xff0000 on a thin line gives thin#ff0000.
    QString text = line.style == office::LineStyle::None     ? QStringLiteral("none")
                   : line.style == office::LineStyle::Double ? QStringLiteral("double")
                                                             : QStringLiteral("thin");
    if (line.style != office::LineStyle::None && line.rgb != 0)
        text += QStringLiteral("#%1").arg(line.rgb, 6, 16, QLatin1Char('0'));
    return text;
}

// One property of one cell of sheet 1, as text.
QString describe(const QString& cell, const QString& property)
{
    // The cell must parse; only its first row and column are used.
    const auto range = office::parseRange(cell.toStdString());
    const int r = range->firstRow;
    const int c = range->firstColumn;
    const office::Sheet& s = sheet1();
    const office::CellFormat f = s.format(r, c);
    // Text goes through readCellText, which converts characters, unlike the raw sheet text read in
    // controlCharactersInValues.
    if (property == u"text")
        return QString::fromStdString(readCellText(1, r, c));
    if (property == u"font")
        return QString::fromStdString(s.fontName(f));
    if (property == u"size")
        return QString::number(f.fontSize);
    if (property == u"bold")
        return QString::number(f.bold);
    if (property == u"halign")
        return QString::number(int(f.horizontal));
    if (property == u"valign")
        return QString::number(int(f.vertical));
    if (property == u"flags")
        return QStringLiteral("%1%2%3").arg(int(f.wrap)).arg(int(f.shrink)).arg(int(f.stacked));
    if (property == u"top")
        return lineText(s.topLine(r, c));
    // Lines sit between cells: a cell's bottom is the top line of the row below, and its right is
    // the left line of the next column. Neighbours therefore report the same line.
    if (property == u"bottom")
        return lineText(s.topLine(r + 1, c));
    if (property == u"left")
        return lineText(s.leftLine(r, c));
    if (property == u"right")
        return lineText(s.leftLine(r, c + 1));
    if (property == u"merge") {
        const auto area = s.mergedArea(r, c);
        return area ? QString::fromStdString(office::rangeName(*area)) : QString();
    }
    if (property == u"merges")
        return QString::number(s.mergedAreas().size());
    // An unknown property gives ?, which matches no expected value in the rows, so a misspelt
    // property fails.
    return QStringLiteral("?");
}

RangeFormat full(const std::string& range)
{
    // Every field is set to a value the helpers accept, so a later write can show what it keeps
    // and what it refuses.
    RangeFormat f;
    f.range = range;
    f.value = "名";
    f.fontName = "华文中宋";
    f.fontSize = 16;
    f.bold = 1;
    f.horizontalAlignment = -4108;
    f.verticalAlignment = -4160;
    f.lineStyle = 1;
    f.shrinkToFit = 1;
    f.wrapText = 1;
    f.verticalText = 1;
    return f;
}

} // namespace

class TestSheetHelpers : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void init()
    {
        // Releasing before opening gives each test a new, empty workbook, whatever the previous
        // test left behind.
        releaseExcelSession();
        openExcelSession();
    }
    void cleanupTestCase() { releaseExcelSession(); }

    void semantics_data()
    {
        QTest::addColumn<Action>("act");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");

        // full sets lineStyle 1, so B2:C3 gets thin lines both inside and around.
        const Action formatted = [] { writeRange(full("B2:C3")); };
        // A write of 0 / "" for size, font, alignments and line style is refused.
        const Action refused = [] {
            // The second write leaves every field except value at zero or empty.
            writeRange(full("B2"));
            writeRange({.range = "B2", .value = "新"});
        };
        QTest::newRow("refused keeps font") << refused << "B2"
                                            << "font"
                                            << "华文中宋";
        QTest::newRow("refused keeps size") << refused << "B2"
                                            << "size"
                                            << "16";
        // The stored alignments read 2 and 1 for the -4108 and -4160 that full writes.
        QTest::newRow("refused keeps halign") << refused << "B2"
                                              << "halign"
                                              << "2";
        QTest::newRow("refused keeps valign") << refused << "B2"
                                              << "valign"
                                              << "1";
        QTest::newRow("refused keeps lines") << refused << "B2"
                                             << "bottom"
                                             << "thin";
        QTest::newRow("value still written") << refused << "B2"
                                             << "text"
                                             << "新";
        // The wrap, shrink and stacked flags, and bold, stay on: the zero in the second write does
        // not turn them off.
        QTest::newRow("flags only on") << refused << "B2"
                                       << "flags"
                                       << "111";
        QTest::newRow("bold only on") << refused << "B2"
                                      << "bold"
                                      << "1";
        // 500 lies outside the accepted sizes, so the 12 from the first write stays.
        QTest::newRow("size out of range refused") << Action([] {
            writeRange({.range = "A1", .fontSize = 12});
            writeRange({.range = "A1", .fontSize = 500});
        }) << "A1"
                                                   << "size"
                                                   << "12";
        // The alignment must read 1 after both writes; 99 leaves it unchanged.
        QTest::newRow("unknown alignment refused") << Action([] {
            writeRange({.range = "A1", .horizontalAlignment = -4131});
            writeRange({.range = "A1", .horizontalAlignment = 99});
        }) << "A1"
                                                   << "halign"
                                                   << "1";
        // A value-only write sets no font, so the cell's font name reads empty.
        QTest::newRow("value only keeps default font")
            << Action([] { writeRange({.range = "A1", .value = "x"}); }) << "A1"
            << "font"
            << "";
        // Unlike font or size, an empty value is written, and it clears the text.
        QTest::newRow("empty value empties") << Action([] {
            writeRange({.range = "A1", .value = "x"});
            writeRange({.range = "A1"});
        }) << "A1"
                                             << "text"
                                             << "";
        // Range references are accepted in lower case.
        QTest::newRow("lower-case range")
            << Action([] { writeRange({.range = "b2:c3", .value = "小"}); }) << "C3"
            << "text"
            << "小";

        // Values into unmerged and merged ranges.
        QTest::newRow("unmerged range: every cell") << formatted << "C3"
                                                    << "text"
                                                    << "名";
        const Action merged = [] {
            RangeFormat f = full("B2:C3");
            f.merge = 1;
            writeRange(f);
        };
        // In a merged write only the top-left cell holds the value, and any cell of the area
        // reports the area.
        QTest::newRow("merged: top-left") << merged << "B2"
                                          << "text"
                                          << "名";
        QTest::newRow("merged: others empty") << merged << "C3"
                                              << "text"
                                              << "";
        QTest::newRow("merged: area") << merged << "C3"
                                      << "merge"
                                      << "B2:C3";
        QTest::newRow("merge keeps top-left value") << Action([] {
            writeRange({.range = "A1:B1", .value = "甲"});
            writeRange({.range = "A1:B1", .merge = 1, .value = "乙"});
        }) << "A1"
                                                    << "text"
                                                    << "乙";
        // The third write has no merge flag, yet the area stays merged, and B1, emptied by the
        // merge, stays empty.
        QTest::newRow("merge empties hidden cells") << Action([] {
            writeRange({.range = "A1:B1", .value = "甲"});
            writeRange({.range = "A1:B1", .merge = 1, .value = "乙"});
            writeRange({.range = "A1:B1", .value = "丙"});
        }) << "B1"
                                                    << "text"
                                                    << "";
        // A one-cell range records no merged area.
        QTest::newRow("one-cell merge does nothing")
            << Action([] { writeRange({.range = "A1", .merge = 1}); }) << "A1"
            << "merges"
            << "0";
        // B2:C3 overlaps both A1:B2 and C1:D2, which are removed. E1:F1 does not touch it and
        // stays, which leaves two areas.
        const Action overlap = [] {
            writeRange({.range = "A1:B2", .merge = 1});
            writeRange({.range = "C1:D2", .merge = 1});
            writeRange({.range = "E1:F1", .merge = 1});
            writeRange({.range = "B2:C3", .merge = 1});
        };
        QTest::newRow("overlap removes both") << overlap << "A1"
                                              << "merge"
                                              << "";
        QTest::newRow("overlap merges own range") << overlap << "C3"
                                                  << "merge"
                                                  << "B2:C3";
        QTest::newRow("overlap keeps others") << overlap << "F1"
                                              << "merge"
                                              << "E1:F1";
        QTest::newRow("overlap count") << overlap << "A1"
                                       << "merges"
                                       << "2";

        // Border lines are shared; the last write wins.
        QTest::newRow("all lines: inside") << formatted << "B2"
                                           << "right"
                                           << "thin";
        QTest::newRow("all lines: bottom edge") << formatted << "C3"
                                                << "bottom"
                                                << "thin";
        // A1's bottom and A2's top are the same line, so -4142 on A2 removes the line drawn for
        // A1.
        QTest::newRow("shared line, last wins") << Action([] {
            writeRange({.range = "A1", .lineStyle = 1});
            writeRange({.range = "A2", .lineStyle = -4142});
        }) << "A1"
                                                << "bottom"
                                                << "none";
        QTest::newRow("shared line seen from below")
            << Action([] { writeRange({.range = "A1", .lineStyle = 1}); }) << "A2"
            << "top"
            << "thin";
        // -4119 draws double lines, on the outer edges only.
        const Action around = [] { setBorderAround("B2:D4", -4119); };
        QTest::newRow("around: top") << around << "C2"
                                     << "top"
                                     << "double";
        QTest::newRow("around: right") << around << "D3"
                                       << "right"
                                       << "double";
        QTest::newRow("around: no inside") << around << "C3"
                                           << "top"
                                           << "none";
        // As these rows show, edge 7 is the range's left side, 9 is the line below its last row
        // (seen as the top of C4), and 8 is its top.
        QTest::newRow("edge: left only")
            << Action([] { setBorderLineStyle("B2:C3", 7, 1); }) << "B3"
            << "left"
            << "thin";
        QTest::newRow("edge: no right") << Action([] { setBorderLineStyle("B2:C3", 7, 1); }) << "C3"
                                        << "right"
                                        << "none";
        QTest::newRow("edge: bottom") << Action([] { setBorderLineStyle("B2:C3", 9, 1); }) << "C4"
                                      << "top"
                                      << "thin";
        // Style 0 is refused, so the thin top line stays.
        QTest::newRow("edge style 0 refused") << Action([] {
            setBorderLineStyle("B2", 8, 1);
            setBorderLineStyle("B2", 8, 0);
        }) << "B2"
                                              << "top"
                                              << "thin";
        // Setting a colour where no line exists draws a thin line in that colour.
        QTest::newRow("colour makes thin line")
            << Action([] { setBorderColor("B2:C3", 255); }) << "C2"
            << "left"
            << "thin#ff0000";
        QTest::newRow("colour keeps double") << Action([] {
            setBorderAround("B2:C3", -4119);
            setBorderColor("B2:C3", 255);
        }) << "B2"
                                             << "top"
                                             << "double#ff0000";
        // setRangeLineStyle draws inside lines too, as E4's right side shows.
        QTest::newRow("range line style") << Action([] { setRangeLineStyle("A2:I6", 1); }) << "E4"
                                          << "right"
                                          << "thin";
    }
    void semantics()
    {
        QFETCH(Action, act);
        QFETCH(QString, cell);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        // Each row checks a single property, so a failure names the one that differs.
        act();
        QCOMPARE(describe(cell, property), expected);
    }

    // A tab prints as a full-width space; a line break stays only in a cell
    // that wraps (wrap set by this write or an earlier one), else it is
    // dropped, whichever helper writes the value.
    void controlCharactersInValues_data()
    {
        QTest::addColumn<Action>("act");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        // The value holds a tab, a CRLF, an LF and a trailing CR. In a wrapping cell each break,
        // bare CR and LF included, becomes CRLF, which gives three breaks.
        const std::string value = "\t张\r\n德\n华\r";
        QTest::newRow("one line") << Action([=] { writeRange({.range = "B2", .value = value}); })
                                  << "B2" << QStringLiteral("　张德华");
        QTest::newRow("wraps") << Action([=] {
            writeRange({.range = "B2:C3", .merge = 1, .value = value, .wrapText = 1});
        }) << "B2" << QStringLiteral("　张\r\n德\r\n华\r\n");
        QTest::newRow("wrapped before") << Action([=] {
            writeRange({.range = "B2", .wrapText = 1});
            writeRange({.range = "B2", .value = value});
        }) << "B2" << QStringLiteral("　张\r\n德\r\n华\r\n");
        // Stacked text without wrap drops the breaks.
        QTest::newRow("stacked") << Action([=] {
            writeRange({.range = "B2:B5", .merge = 1, .value = value, .verticalText = 1});
        }) << "B2" << QStringLiteral("　张德华");
        // CellWriter writes by row and column, so 2, 2 is B2.
        QTest::newRow("cell writer")
            << Action([=] { CellWriter(RangeFormat{.shrinkToFit = 1}).write(2, 2, value); }) << "B2"
            << QStringLiteral("　张德华");
        QTest::newRow("cell writer, range") << Action([=] {
            CellWriter(RangeFormat{.merge = 1, .wrapText = 1})
                .write(office::CellRange{2, 2, 3, 3}, value);
        }) << "B2" << QStringLiteral("　张\r\n德\r\n华\r\n");
        // A half-width space and traditional characters pass through unchanged, since this test
        // reads the raw sheet text and not readCellText.
        QTest::newRow("plain text kept")
            << Action([] { writeRange({.range = "B2", .value = "趙公 諱德明"}); }) << "B2"
            << QStringLiteral("趙公 諱德明");
    }
    void controlCharactersInValues()
    {
        QFETCH(Action, act);
        QFETCH(QString, cell);
        QFETCH(QString, text);
        act();
        const auto range = office::parseRange(cell.toStdString());
        QCOMPARE(
            QString::fromStdString(std::string(sheet1().text(range->firstRow, range->firstColumn))),
            text);
    }

    // A cell written by a CellWriter ends up as the same cell written by
    // writeRange, over a formatted neighbourhood (values refused keep what
    // was there, lines are shared with the neighbours).
    void cellWriterWritesAsWriteRange_data()
    {
        QTest::addColumn<RangeFormat>("format");
        // Built from full with an empty range; writeRange gets its range set below, and CellWriter
        // takes row and column instead.
        RangeFormat everything = full("");
        everything.value = "写";
        RangeFormat noLines = everything;
        noLines.lineStyle = -4142;
        RangeFormat refused = everything;
        // An empty font, size 500 and alignment 7 are all refused, so C3 and F3 keep what full
        // gave them.
        refused.fontName.clear();
        refused.fontSize = 500;
        refused.horizontalAlignment = 7;
        refused.verticalAlignment = 7;
        QTest::newRow("everything") << everything;
        QTest::newRow("value only") << RangeFormat{.value = "值"};
        QTest::newRow("no lines") << noLines;
        QTest::newRow("refused font, size and alignments") << refused;
    }
    void cellWriterWritesAsWriteRange()
    {
        QFETCH(RangeFormat, format);
        // Two identical formatted blocks put C3 and F3 in the same place, the bottom-right corner
        // of each. Their shared lines then have matching neighbours.
        writeRange(full("B2:C3"));
        writeRange(full("E2:F3"));
        RangeFormat ranged = format;
        ranged.range = "C3";
        writeRange(ranged);
        // Row 3, column 6 is F3.
        CellWriter(format).write(3, 6, format.value);
        // Every property must match, including the lines on all four sides.
        for (const char* property : {"text", "font", "size", "bold", "halign", "valign", "flags",
                                     "top", "bottom", "left", "right"})
            QCOMPARE(describe(QStringLiteral("F3"), QString::fromLatin1(property)),
                     describe(QStringLiteral("C3"), QString::fromLatin1(property)));
    }

    // A range written by a CellWriter ends up as writeRange leaves it, merge
    // included, over a formatted neighbourhood with a merged area it cuts.
    void cellWriterWritesRangesAsWriteRange_data()
    {
        QTest::addColumn<RangeFormat>("format");
        QTest::addColumn<office::CellRange>("corners");
        RangeFormat merged = full("");
        merged.merge = 1;
        merged.value = "趙公諱德明";
        RangeFormat noLines = merged;
        noLines.lineStyle = -4142;
        RangeFormat valueOnly{.merge = 1, .value = "傳"};
        RangeFormat unmerged = merged;
        unmerged.merge = 0;
        const office::CellRange range{2, 2, 4, 5}; // B2:E4
        // The same cells, with the corners swapped.
        const office::CellRange reversed{4, 5, 2, 2};
        QTest::newRow("merged, everything") << merged << range;
        QTest::newRow("merged, lines cleared") << noLines << range;
        QTest::newRow("merged, value only") << valueOnly << range;
        QTest::newRow("not merged") << unmerged << range;
        QTest::newRow("corners reversed") << noLines << reversed;
        // Row 0 lies outside the grid; both writers must treat it the same way.
        QTest::newRow("outside the grid") << merged << office::CellRange{0, 2, 4, 5};
    }
    void cellWriterWritesRangesAsWriteRange()
    {
        QFETCH(RangeFormat, format);
        QFETCH(office::CellRange, corners);
        // Every property of each cell in A1:G6, merge count included.
        auto cells = [] {
            QStringList all;
            for (int row = 1; row <= 6; ++row)
                for (int column = 1; column <= 7; ++column)
                    for (const char* property :
                         {"text", "font", "size", "bold", "halign", "valign", "flags", "top",
                          "left", "merge", "merges"})
                        all << describe(QString::fromStdString(office::rangeName({row, column, row, column})),
                                        QString::fromLatin1(property));
            return all;
        };
        // A formatted block with double lines, holding a merge D3:F5 that B2:E4 cuts through.
        auto neighbourhood = [] {
            RangeFormat around = full("A1:G6");
            around.lineStyle = -4119;
            writeRange(around);
            writeRange({.range = "D3:F5", .merge = 1, .value = "舊", .bold = 1});
        };
        neighbourhood();
        writeRange(corners, format);
        const QStringList expected = cells();
        // Releasing and reopening resets the sheet, so the second writer starts from the same
        // state.
        releaseExcelSession();
        openExcelSession();
        neighbourhood();
        CellWriter(format).write(corners, format.value);
        QCOMPARE(cells(), expected);
    }

    void columnLetters_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("letters");
        // Letters count in base 26 with no zero digit: 27 is AA, 52 is 1 × 26 + 26 (AZ), 702 is ZZ
        // and 703 is AAA. 138 = 5 × 26 + 8 gives E then H, and 16384 gives XFD.
        QTest::newRow("1") << 1 << "A";
        QTest::newRow("26") << 26 << "Z";
        QTest::newRow("27") << 27 << "AA";
        QTest::newRow("52") << 52 << "AZ";
        QTest::newRow("53") << 53 << "BA";
        QTest::newRow("138") << 138 << "EH";
        QTest::newRow("702") << 702 << "ZZ";
        QTest::newRow("703") << 703 << "AAA";
        QTest::newRow("16384") << 16384 << "XFD";
    }
    void columnLetters()
    {
        QFETCH(int, n);
        QFETCH(QString, letters);
        QCOMPARE(QString::fromStdString(toColumnLetters(n)), letters);
        // The sheets helper and the office function must agree.
        QCOMPARE(QString::fromStdString(office::columnName(n)), letters);
    }

    void widthsAndHeightsApplyToWholeColumnsAndRows()
    {
        // Only the columns matter: B1:C5 sets columns B and C, and the column-only reference E:F
        // is accepted.
        setColumnWidth("B1:C5", 3.25);
        setColumnWidth("E:F", 0.5);
        setColumnWidth("A1", 300); // refused
        setRowHeight("A3:B4", 150);
        setRowHeight("A5", 410); // refused
        const office::Sheet& s = sheet1();
        QCOMPARE(s.columnWidth(3), 3.25);
        QCOMPARE(s.columnWidth(6), 0.5);
        // The refused width leaves column A at the default. Widths convert to pixels as checked
        // next: 3.25 to 31, 0.5 to 7, 8.38 to 72.
        QCOMPARE(s.columnWidth(1), office::kDefaultColumnWidth);
        QCOMPARE(office::columnWidthPixels(3.25), 31);
        QCOMPARE(office::columnWidthPixels(0.5), 7);
        QCOMPARE(office::columnWidthPixels(8.38), 72);
        // 150 covers rows 3 and 4; the refused 410 leaves row 5 at the default.
        QCOMPARE(s.rowHeight(4), 150.0);
        QCOMPARE(s.rowHeight(5), office::kDefaultRowHeight);
    }

    void pageMarginsKeepOrientationAndOnlyTheLastSetUp()
    {
        // 2 gives landscape, and the margin calls below must not change it.
        setPageOrientation(2);
        setPageMargins(40, 32, 40, 32);
        // The second call replaces the first: left 10 and bottom 40 come from its first and last
        // arguments.
        setPageMargins(10, 20, 30, 40);
        const office::PageSetup& page = sheet1().pageSetup();
        QCOMPARE(page.orientation, office::Orientation::Landscape);
        // The session keeps a copy equal to the sheet's page setup.
        QVERIFY(excelSession().pageSetup.has_value());
        QCOMPARE(*excelSession().pageSetup, page);
        QCOMPARE(page.leftMargin, 10.0);
        QCOMPARE(page.bottomMargin, 40.0);
        setPageOrientation(0); // refused
        QCOMPARE(sheet1().pageSetup().orientation, office::Orientation::Landscape);
    }

    void readCellTextConvertsAndHandlesMissingCells()
    {
        writeRange({.range = "A1", .value = "劉備"});
        // readCellText converts the stored characters, here from traditional to simplified.
        QCOMPARE(readCellText(1, 1, 1), std::string("刘备"));
        // An empty cell, a missing sheet 2 and row 0 all give an empty string rather than an
        // error.
        QCOMPARE(readCellText(1, 9, 9), std::string());
        QCOMPARE(readCellText(2, 1, 1), std::string());
        QCOMPARE(readCellText(1, 0, 1), std::string());
    }

    void closeExcelTwiceAndHelpersWithoutWorkbook()
    {
        // A second close must not fail, and it leaves no workbook.
        closeExcel();
        closeExcel();
        QVERIFY(!excelSession().excelApp);
        writeRange(full("A1")); // nothing open: nothing happens
        setPageMargins(1, 2, 3, 4);
        QCOMPARE(readCellText(1, 1, 1), std::string());
    }

    void openedFileBecomesTheActiveWorkbook()
    {
        // ZONGPU_SOURCE_DIR must point at the source tree that holds the test workbooks.
        const std::string dir = qEnvironmentVariable("ZONGPU_SOURCE_DIR").toStdString();
        std::string error;
        // A failed open reports an error in the string passed to it.
        QVERIFY(!openWorkbookFile(dir + "/tests/data/office/missing.xlsx", &error));
        QVERIFY(!error.empty());
        QVERIFY(excelSession().excelApp); // the output's model is still there
        QVERIFY2(openWorkbookFile(dir + "/tests/data/office/sample.xlsx", &error), error.c_str());
        QCOMPARE(readCellText(1, 1, 1), std::string("王氏宗谱"));
        // A numeric cell reads back as its text, 3.
        QCOMPARE(readCellText(1, 1, 3), std::string("3"));
        QCOMPARE(readCellText(2, 1, 1), std::string("二"));
        // After closing, the opened file is gone as well.
        closeExcel();
        QCOMPARE(readCellText(1, 1, 1), std::string());
    }

    // A small photo is read on the window thread, a large one off it while
    // an output runs: either is placed as read, with the file's own bytes.
    void photosArePlacedAsRead_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("busy");
        QTest::newRow("small photo") << 120 << false;
        QTest::newRow("small photo, output running") << 120 << true;
        QTest::newRow("large photo") << 1500 << false;
        QTest::newRow("large photo, output running") << 1500 << true;
    }
    void photosArePlacedAsRead()
    {
        QFETCH(int, side);
        QFETCH(bool, busy);
        // A gradient gives the JPEG real content at both sizes.
        QImage image(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < side; ++x)
                line[x] = qRgb(40 + 170 * x / side, 60 + 150 * y / side, 120);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "JPEG", 90));
        QTemporaryDir home;
        // The file name holds a character outside the Basic Multilingual Plane, and the path goes
        // through std::string before it is read.
        const QString file = home.path() + QStringLiteral("/卷零二4张𠀋.jpg");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();
        // picturePixels gives width times height: 14,400 for the small photo and 2,250,000 for the
        // large one.
        QCOMPARE(office::picturePixels(file.toStdString()), static_cast<long long>(side) * side);

        // Emplacing PaintedWhileBusy makes the insert run as it does during an output.
        std::optional<ui::PaintedWhileBusy> running;
        if (busy)
            running.emplace();
        // 400 points hold 1,667 pixels at most: neither photo is reduced.
        insertPicture(file.toStdString(), 0, 1, 10, 20, 400, 400);
        const auto& pictures = sheet1().pictures();
        QCOMPARE(pictures.size(), std::size_t(1));
        QCOMPARE(pictures[0].pixelWidth, side);
        QVERIFY(pictures[0].isJpeg);
        // The stored picture must be the file's own bytes, not a re-encoded image.
        QVERIFY(pictures[0].data.str() == bytes.toStdString());
        QCOMPARE(pictures[0].width, 400.0);
    }

    // A file without a picture, or no file, tells no size.
    void noPictureHasNoPixels()
    {
        QTemporaryDir home;
        const QString text = home.path() + QStringLiteral("/卷零二5李四.jpg");
        QFile out(text);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("not a picture") > 0);
        out.close();
        // Unreadable content and a missing file both give 0.
        QCOMPARE(office::picturePixels(text.toStdString()), 0LL);
        QCOMPARE(office::picturePixels((home.path() + QStringLiteral("/无.jpg")).toStdString()), 0LL);
    }

    void secondOutputStartsEmpty()
    {
        writeRange(full("A1:B2"));
        // Opening again without releasing still starts from an empty sheet.
        openExcelSession();
        QVERIFY(!sheet1().usedRange());
        QCOMPARE(readCellText(1, 1, 1), std::string());
    }

    // The writes on corners give the sheet that the writes on their reference give.
    void cornersWriteAsTheirReference_data()
    {
        QTest::addColumn<office::CellRange>("corners");
        QTest::addColumn<QString>("reference");
        QTest::newRow("area") << office::CellRange{2, 2, 3, 4} << "B2:D3";
        QTest::newRow("corners reversed") << office::CellRange{3, 4, 2, 2} << "D3:B2";
        QTest::newRow("one cell") << office::CellRange{4, 5, 4, 5} << "E4";
        // These corners lie outside the grid, and so do their references; the corner form must
        // leave exactly what the reference leaves.
        QTest::newRow("row 0") << office::CellRange{0, 1, 1, 1} << "A0:A1";
        QTest::newRow("beyond XFD") << office::CellRange{1, 1, 1, 16385} << "A1:XFE1";
    }
    void cornersWriteAsTheirReference()
    {
        QFETCH(office::CellRange, corners);
        QFETCH(QString, reference);
        // Every property of the cells in and around A1:F6.
        const auto snapshot = [] {
            QStringList cells;
            for (const char* property : {"text", "font", "size", "bold", "halign", "valign",
                                         "flags", "top", "bottom", "left", "right", "merge"})
                for (int r = 1; r <= 6; ++r)
                    for (int c = 1; c <= 6; ++c)
                        cells << describe(QString::fromStdString(cell(char('A' + c - 1), r)),
                                          QString::fromLatin1(property));
            for (int r = 1; r <= 6; ++r)
                cells << QString::number(sheet1().rowHeight(r));
            const auto used = sheet1().usedRange();
            cells << (used ? QString::fromStdString(office::rangeName(*used)) : QString());
            return cells;
        };
        // Generic over both forms: if constexpr picks writeRange's reference or corner overload,
        // while the other helpers are called the same way with either.
        const auto writeAll = [](const auto& range) {
            setRowHeight(range, 40);
            setBorderAround(range, -4119);
            for (int edge : {7, 8, 9, 10})
                setBorderLineStyle(range, edge, 1);
            setBorderColor(range, 255);
            if constexpr (std::is_same_v<std::decay_t<decltype(range)>, std::string>) {
                RangeFormat f = full(range);
                f.merge = 1;
                writeRange(f);
            } else {
                RangeFormat f = full("");
                f.merge = 1;
                writeRange(range, f);
            }
        };
        writeAll(reference.toStdString());
        const QStringList byReference = snapshot();
        // Reset between the two passes so both start from an empty sheet.
        releaseExcelSession();
        openExcelSession();
        writeAll(corners);
        QCOMPARE(snapshot(), byReference);
    }

    void malformedRangesChangeNothing_data()
    {
        QTest::addColumn<QString>("range");
        QTest::newRow("empty") << "";
        QTest::newRow("letters only") << "A";
        QTest::newRow("row 0") << "A0";
        QTest::newRow("beyond XFD") << "XFE1";
        QTest::newRow("junk") << "A1:B";
    }
    void malformedRangesChangeNothing()
    {
        QFETCH(QString, range);
        // full sets every field, so a range that got through parsing would leave a used range.
        writeRange(full(range.toStdString()));
        QVERIFY(!sheet1().usedRange());
    }
};

// No GUI application object is created, since these tests show no windows.
QTEST_GUILESS_MAIN(TestSheetHelpers)
#include "tst_sheethelpers.moc"
