/*
 * Exercises the five-generation table engine and its two sheet writers. The shapers cut a member's
 * text into pieces, either as vertical column lines or as horizontal lines. cutPieces splits a
 * text by weighted bytes. layOutFiveGenerationTables walks a genealogy fixture and hands each
 * member, then each table, to a FiveGenSheet. The vertical and horizontal sheets turn those calls
 * into cells, merges, formats and row breaks on the session's first sheet. Engine checks capture
 * that hand-off with RecordingSheet, while sheet checks open an Excel session, read cells back
 * through the test-support helpers, and rely on cleanup to release the session after each test.
 */
#include "editor/GenealogyFixture.h"
#include "platform/office/Pagination.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/TextHelpers.h"
#include "support/SheetCells.h"
#include "support/StackedTexts.h"
#include "support/Texts.h"
#include "tables/FiveGenEngine.h"
#include "tables/FiveGenHorizontalSheet.h"
#include "tables/FiveGenVerticalSheet.h"
#include "tables/TableText.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

using namespace tables;
using testsupport::sheet1;
using testsupport::text;

namespace
{

// Records what the engine hands a sheet.
class RecordingSheet : public FiveGenSheet
{
  public:
    // The flag only answers isVertical, which tells the engine which layout's rows and pieces to
    // produce.
    explicit RecordingSheet(bool vertical) : m_vertical(vertical) {}
    bool isVertical() const override { return m_vertical; }
    void writeMember(const FiveGenMember& m) override
    {
        members.push_back(m);
        // Stores how many tables have been recorded so far. The checks use it as the member's
        // table index, which matches only because a table's members arrive before that table's own
        // formatSpreads call.
        memberTables.push_back(tables.size());
    }
    int formatSpreads(const FiveGenTable& t, int spreadOffset) override
    {
        tables.push_back(t);
        offsets.push_back(spreadOffset);
        // Returns the same spread count the real sheets return: two pages to a spread, with
        // nextFreePosition one past the last page. So 6 gives 3, 9 gives 4, and an empty table's 1
        // gives 0.
        return t.nextFreePosition / 2;
    }
    std::vector<FiveGenMember> members;
    std::vector<std::size_t> memberTables; // index of each member's table
    std::vector<FiveGenTable> tables;
    std::vector<int> offsets;

  private:
    bool m_vertical;
};

// The engine weighs each 德 as two bytes, so hanzi(n) is a 2n-byte text; the data rows name their
// sizes that way.
std::string hanzi(int count)
{
    return testsupport::repeated("德", count);
}

// Vertical text of exactly n column lines of 12 bytes.
std::string columnLines(int n)
{
    // Six characters weigh 12 bytes, the default column-line width, so the text fills exactly n
    // column lines.
    return hanzi(6 * n);
}

int col(char letter)
{
    // 1-based sheet column of a letter: 'A' is 1, 'K' is 11, 'T' is 20.
    return letter - 'A' + 1;
}

} // namespace

class TestFiveGen : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    // Each sheet test opens its own Excel session, so releasing it here keeps one test's cells out
    // of the next.
    void cleanup() { sheets::releaseExcelSession(); }

    void verticalPieces_data()
    {
        QTest::addColumn<QString>("js");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pieces");
        // At width 12 the first piece holds 7 column lines (84 bytes) and each further piece holds
        // 9 (108 bytes). So 96 spills into a second piece, 192 = 84 + 108 still fits in two, and
        // 204 needs a third.
        QTest::newRow("84 bytes") << QString::fromStdString(hanzi(42)) << 12 << 1;
        QTest::newRow("96 bytes") << QString::fromStdString(hanzi(48)) << 12 << 2;
        QTest::newRow("192 bytes") << QString::fromStdString(hanzi(96)) << 12 << 2;
        QTest::newRow("204 bytes") << QString::fromStdString(hanzi(102)) << 12 << 3;
        // At width 14 the first piece takes 7 × 14 = 98 bytes, so 100 spills over.
        QTest::newRow("14: 98 bytes") << QString::fromStdString(hanzi(49)) << 14 << 1;
        QTest::newRow("14: 100 bytes") << QString::fromStdString(hanzi(50)) << 14 << 2;
        // Each stored line starts a column line: 8 short lines make 8 column lines.
        QTest::newRow("8 lines") << QStringLiteral("甲\r\n乙\r\n丙\r\n丁\r\n戊\r\n己\r\n庚\r\n辛")
                                 << 12 << 2;
        // Blank stored lines add no column lines, so the lone character stays in the first piece.
        QTest::newRow("empty lines take none") << QStringLiteral("\r\n\r\n甲") << 12 << 1;
        // An empty text still counts as one piece.
        QTest::newRow("empty") << QString() << 12 << 1;
    }
    void verticalPieces()
    {
        QFETCH(QString, js);
        QFETCH(int, width);
        QFETCH(int, pieces);
        FiveGenOptions o;
        o.columnLineBytes = width;
        const VerticalText t = shapeMemberTextVertical(js.toStdString(), "", o);
        QCOMPARE(t.pieceCount, pieces);
        QCOMPARE(int(t.lines.size()), pieces);
        // In every row the first piece has seven line slots, filled or not.
        QCOMPARE(int(t.lines[0].size()), 7);
    }

    void verticalLinesKeepEveryCharacter()
    {
        FiveGenOptions o;
        // A half-width letter is cut as the full-width one it prints as.
        const VerticalText t = shapeMemberTextVertical("a德德德德德德\r\n甲", "", o);
        // The letter is widened to ａ and weighs 2 bytes like 德, so it and five 德 fill the 12-byte
        // line and the last 德 moves on.
        QCOMPARE(t.lines[0][0], std::string("ａ德德德德德"));
        QCOMPARE(t.lines[0][1], std::string("德"));
        QCOMPARE(t.lines[0][2], std::string("甲"));
        // The text ran out after three column lines, so the fourth slot is empty.
        QCOMPARE(t.lines[0][3], std::string());
        // Relation prefix, also with an empty fz; punctuation removed.
        o.addRelation = true;
        o.removePunctuation = true;
        const VerticalText r = shapeMemberTextVertical("德，华。\r\n林", "", o);
        // addRelation opens the line with two full-width spaces, and removePunctuation leaves a
        // full-width space where the comma and the full stop stood.
        QCOMPARE(r.lines[0][0], std::string("　　德　华　"));
        QCOMPARE(r.lines[0][1], std::string("林"));
        // Nine pieces: eight written, nine counted.
        const VerticalText nine =
            shapeMemberTextVertical(columnLines(7 + 8 * 9), "", FiveGenOptions());
        QCOMPARE(nine.pieceCount, 9);
        QCOMPARE(int(nine.lines.size()), 8);
    }

    void horizontalPieces_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("pieces");
        // The first horizontal piece holds 120 bytes and each further one 144. So 122 needs two
        // pieces, 264 = 120 + 144 is still two, and 266 is three; an empty text is one piece.
        QTest::newRow("120") << 120 << 1;
        QTest::newRow("122") << 122 << 2;
        QTest::newRow("264") << 264 << 2;
        QTest::newRow("266") << 266 << 3;
        QTest::newRow("0") << 0 << 1;
    }
    void horizontalPieces()
    {
        QFETCH(int, bytes);
        QFETCH(int, pieces);
        // bytes / 2 characters of 德 weigh exactly the row's byte count.
        const auto p = shapeMemberTextHorizontal(hanzi(bytes / 2), FiveGenOptions());
        QCOMPARE(int(p.size()), pieces);
        // Every line break is dropped, lone CR and LF too; ASCII becomes full
        // width.
        const auto joined = shapeMemberTextHorizontal("\nab\r\n\r\n德\n华\r\n", FiveGenOptions());
        // A lone LF, the CRLF pairs and the blank line between them all vanish, and a and b come
        // back full width.
        QCOMPARE(joined.front(), std::string("ａｂ德华"));
    }

    // Pieces are cut by bytes (1 for ASCII, 2 for the rest), never inside a
    // character; a character heavier than the limit stands in a piece of its
    // own, a broken sequence keeps the bytes its lead claims, and nothing is
    // dropped.
    void piecesOfAText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("further");
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::newRow("empty") << QByteArray() << 4 << 4 << QByteArrayList();
        // The first limit is 4 and later limits are 2, so the cut falls after abcd and ef forms
        // the second piece.
        QTest::newRow("ascii") << QByteArray("abcdef") << 4 << 2 << QByteArrayList{"abcd", "ef"};
        QTest::newRow("hanzi") << QByteArray("德德德") << 4 << 2 << QByteArrayList{"德德", "德"};
        // a plus 德 weighs 3. Adding the next 德 would make 5, over the limit of 4, so the cut falls
        // after three bytes.
        QTest::newRow("odd byte moves the cut")
            << QByteArray("a德德") << 4 << 4 << QByteArrayList{"a德", "德"};
        // 德 weighs 2 against a limit of 1, yet it is kept whole in its own piece, and a starts the
        // next.
        QTest::newRow("heavier than the limit")
            << QByteArray("德a") << 1 << 1 << QByteArrayList{"德", "a"};
        const QByteArray broken(1, '\xE5');
        // The expected pieces keep the lone lead byte together with A and b, and put 德 in a second
        // piece.
        QTest::newRow("broken sequence")
            << broken + "Ab德" << 4 << 4 << QByteArrayList{broken + "Ab", "德"};
    }
    void piecesOfAText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, first);
        QFETCH(int, further);
        QFETCH(QByteArrayList, pieces);
        QByteArrayList got;
        // first limits only the first piece; further limits every piece after it.
        for (const std::string& piece :
             cutPieces(text.toStdString(), std::size_t(first), std::size_t(further)))
            got << QByteArray::fromStdString(piece);
        QCOMPARE(got, pieces);
    }

    // Every character of a text with digits, letters and line breaks is
    // printed, at most W / 2 full-width characters to a column line.
    void verticalCellsKeepEveryCharacter_data() { testsupport::addStackedTextRows(); }
    void verticalCellsKeepEveryCharacter()
    {
        QFETCH(QString, text);
        GenealogyFixture f;
        f.addVolumes(1);
        f.addRow("卷零一", 1, "长房", 0, 1);
        f.addRow("卷零一", 2, "甲", 1, 1, "", "1", text.toStdString());
        // Each width gets a fresh session and layout, released at the end of its pass.
        for (const int width : {12, 14}) {
            sheets::openExcelSession();
            FiveGenOptions o;
            o.volumeTable = "卷零一";
            // The engine takes its roots from the volume's directory entries in o.roots.
            o.roots = sheets::directoryEntries(f.db(), o.volumeTable);
            o.columnLineBytes = width;
            TableProgress progress;
            FiveGenVerticalSheet s({"华文中宋", "张氏宗谱", "百忍堂", "卷零一", false}, 16.5,
                                   TableOrder::ByDirectory, progress);
            layOutFiveGenerationTables(f.db(), o, s, progress);
            // The band of level 1: piece 1 in Q .. K, further pieces in S .. K and J .. B.
            QString printed;
            for (int page = 1; page <= 8; ++page) {
                // Page p lies on spread (p - 1) / 2 + 1, and the level-1 band is the second of
                // that spread's six rows. So pages 1 and 2 read row 2, and pages 3 and 4 read row
                // 8.
                const int row = (page - 1) / 2 * 6 + 2;
                const bool right = page % 2 == 1;
                // Odd pages are right pages. Page 1 starts at Q because the name is merged over
                // R:S, later right pages start at S, and left pages run from J down to B.
                const int first = page == 1 ? col('Q') : right ? col('S') : col('J');
                const int last = right ? col('K') : col('B');
                for (int c = first; c >= last; --c) {
                    const QString line = testsupport::text(row, c);
                    // Each cell holds one column line, so it may stack no more than width / 2
                    // full-width characters.
                    QVERIFY2(testsupport::fitsStackedLine(line, width / 2), qPrintable(line));
                    printed += line;
                }
            }
            // The cells of the eight pages, read in this order, must give back every character of
            // the text.
            QCOMPARE(printed, testsupport::stackedCharacters(text));
            sheets::releaseExcelSession();
        }
    }

    // A generation left unrecorded (21 -> 23): every member is printed in
    // some table, and no band label names a generation that is not that of
    // a member standing in it.
    void generationGaps_data()
    {
        QTest::addColumn<int>("order");
        QTest::newRow("by directory") << int(TableOrder::ByDirectory);
        QTest::newRow("by generation") << int(TableOrder::ByGeneration);
    }
    void generationGaps()
    {
        QFETCH(int, order);
        GenealogyFixture f;
        f.addVolumes(1);
        const std::string v = "卷零一";
        // Each member's recorded generation, used both for his expected label and for the set of
        // names expected in print.
        const std::map<std::string, int> generations = {{"甲", 21}, {"乙", 22},   {"丁", 23},
                                                        {"戊", 24}, {"己", 25},   {"辛", 26},
                                                        {"庚", 27}, {"明才", 23}, {"明德", 24}};
        f.addRow(v, 1, "长房", 0, 1);
        f.addRow(v, 2, "甲", 1, 21);
        // 7 + 3 × 9 column lines make four pieces, so 乙 fills pages 1 to 4 and 明才 is pushed to
        // page 5.
        f.addRow(v, 3, "乙", 2, 22, "", "1", columnLines(7 + 3 * 9)); // 4 pages
        f.addRow(v, 4, "丁", 3, 23);
        f.addRow(v, 5, "戊", 4, 24);
        f.addRow(v, 6, "己", 5, 25);
        f.addRow(v, 7, "辛", 6, 26);
        f.addRow(v, 8, "庚", 6, 27);   // below a gap past the fifth level
        f.addRow(v, 9, "明才", 2, 23); // 22 not recorded
        f.addRow(v, 10, "明德", 9, 24);

        FiveGenOptions o;
        o.volumeTable = v;
        o.order = TableOrder(order);
        o.roots = sheets::directoryEntries(f.db(), v);
        // A vertical recording sheet, so levelRow is the band level plus one.
        RecordingSheet s(true);
        TableProgress progress;
        layOutFiveGenerationTables(f.db(), o, s, progress);

        std::set<std::string> printed;
        for (std::size_t i = 0; i < s.members.size(); ++i) {
            const FiveGenMember& m = s.members[i];
            const std::size_t table = s.memberTables[i];
            printed.insert(m.name);
            // Turns the vertical row back into the band level that generationLabel takes.
            const int level = m.levelRow - 1;
            // Each page the member's pieces cover, from position to position + pieceCount - 1, is
            // checked on its spread (page + 1) / 2.
            for (int page = m.position; page < m.position + m.pieceCount; ++page) {
                const std::string label = generationLabel(s.tables[table], (page + 1) / 2, level);
                const std::string own = sheets::formatCountNumeral(generations.at(m.name)) + "世";
                // A band may be unlabelled, but any label must be this member's own generation,
                // written as the formatCountNumeral numeral followed by 世.
                QVERIFY2(label.empty() || label == own, (m.name + " under " + label).c_str());
            }
        }
        // By directory the walk stops at the fifth level (辛 and 庚 are the sixth).
        std::set<std::string> expected;
        for (const auto& [name, generation] : generations)
            if (order == int(TableOrder::ByGeneration) || (name != "辛" && name != "庚"))
                expected.insert(name);
        QCOMPARE(printed, expected);

        // The member past the gap stands alone in his band on his own spread
        // and is labelled with his generation.
        const auto mingcai = std::find_if(s.members.begin(), s.members.end(),
                                          [](const FiveGenMember& m) { return m.name == "明才"; });
        if (order == int(TableOrder::ByDirectory)) {
            // 乙's four pages take positions 1 to 4 on level 2, so 明才 starts on page 5, the first
            // page of spread 3.
            QCOMPARE(mingcai->position, 5);
            // Level 2 on spread 3 carries 明才's 23, while spread 1 keeps 22 from 乙 on level 2 and
            // 21 from 甲 on level 1.
            QCOMPARE(generationLabel(s.tables[0], 3, 2), std::string("廿三世"));
            QCOMPARE(generationLabel(s.tables[0], 1, 2), std::string("廿二世"));
            QCOMPARE(generationLabel(s.tables[0], 1, 1), std::string("廿一世"));
        }
    }

    void placementAndOrders()
    {
        GenealogyFixture f;
        f.addVolumes(1);
        const std::string v = "卷零一";
        f.addRow(v, 1, "长房", 0, 1);
        f.addRow(v, 2, "甲", 1, 1, "", "1", columnLines(8));  // A: 2 pieces
        f.addRow(v, 3, "乙", 2, 2);                           // B
        f.addRow(v, 4, "丁", 3, 3);                           // D
        // 20 column lines exceed the 7 + 9 that two pieces hold, so a third piece is needed.
        f.addRow(v, 5, "丙", 2, 2, "", "1", columnLines(20)); // C: 3 pieces
        f.addRow(v, 6, "戊", 1, 1);                           // E
        // A second directory of the same name, and an empty directory.
        f.addRow(v, 7, "长房", 0, 2);
        f.addRow(v, 8, "己", 7, 1, "", "1", columnLines(17)); // 3 pieces
        f.addRow(v, 9, "庚", 8, 2);
        f.addRow(v, 10, "空房", 0, 3);

        FiveGenOptions o;
        o.volumeTable = v;
        o.roots = sheets::directoryEntries(f.db(), v);
        // Directory entries are not merged by name: both 长房 rows and the empty 空房 are roots.
        QCOMPARE(int(o.roots.size()), 3);
        RecordingSheet s(true);
        TableProgress progress;
        // The return value is the spread count summed over all tables.
        const int spreads = layOutFiveGenerationTables(f.db(), o, s, progress);

        QCOMPARE(int(s.members.size()), 7);
        const std::vector<std::pair<std::string, int>> expected = {
            {"甲", 1}, {"乙", 1}, {"丁", 1}, {"丙", 2}, {"戊", 5}, {"己", 1}, {"庚", 1}};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(s.members[i].name, expected[i].first);
            QCOMPARE(s.members[i].position, expected[i].second);
        }
        // 丁 is on level 3, so it sits on row 4.
        QCOMPARE(s.members[2].levelRow, 4);
        QCOMPARE(int(s.tables.size()), 3);
        // Pages 1 to 5 are used, so the next free page is 6, which is three spreads.
        QCOMPARE(s.tables[0].nextFreePosition, 6); // 3 spreads
        // The shallower member reaches furthest: 3 pages, 2 spreads.
        QCOMPARE(s.tables[1].nextFreePosition, 4);
        // 己's table begins after the first table's three spreads.
        QCOMPARE(s.members[5].spreadOffset, 3);
        // An empty table keeps nextFreePosition at 1, so it adds no spread. Offsets run 0, 3, 5
        // and the total is 3 + 2 + 0.
        QCOMPARE(s.tables[2].nextFreePosition, 1); // empty: no spread
        QCOMPARE(s.offsets, (std::vector<int>{0, 3, 5}));
        QCOMPARE(spreads, 5);
        QCOMPARE(s.tables[0].title, std::string("长房"));
        QCOMPARE(s.tables[0].firstGeneration, 1);

        // By generation: generations 1 .. 3 in one table; heading of the level-1 member.
        o.order = TableOrder::ByGeneration;
        RecordingSheet g(true);
        layOutFiveGenerationTables(f.db(), o, g, progress);
        // Generations 1 to 3 fit in one five-generation table, whichever directory the members
        // come from.
        QCOMPARE(int(g.tables.size()), 1);
        // Members carry their level-1 ancestor's heading: the second member written shows 甲's, and
        // the fifth, 戊 himself, shows his own.
        QCOMPARE(g.members[1].headingText, std::string("甲世系"));
        QCOMPARE(g.members[4].headingText, std::string("戊世系"));
        QCOMPARE(g.members[4].name, std::string("戊"));

        o.order = TableOrder::Specified;
        RecordingSheet none(true);
        // Specified order lays out nothing from these options: no spread and no table handed over.
        QCOMPARE(layOutFiveGenerationTables(f.db(), o, none, progress), 0);
        QVERIFY(none.tables.empty());
    }

    void generationSpans_data()
    {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("tables");
        // One table per five generations, rounded up: 10 gives 2, 11 gives 3, a single generation
        // gives 1, and no members gives 0.
        QTest::newRow("1..10") << 10 << 2;
        QTest::newRow("1..11") << 11 << 3;
        QTest::newRow("1..1") << 1 << 1;
        QTest::newRow("none") << 0 << 0;
    }
    void generationSpans()
    {
        QFETCH(int, high);
        QFETCH(int, tables);
        GenealogyFixture f;
        f.addVolumes(1);
        f.addRow("卷零一", 1, "长房", 0, 1);
        if (high > 0) {
            f.addRow("卷零一", 2, "甲", 1, 1);
            f.addRow("卷零一", 3, "乙", 2, high);
        }
        QCOMPARE(generationSpan(f.db(), "卷零一").tables, tables);
    }

    void verticalSheetCells()
    {
        sheets::openExcelSession();
        TableProgress progress;
        SheetTexts texts{"华文中宋", "张氏宗谱", "百忍堂", "卷零一", false};
        FiveGenVerticalSheet s(texts, 16.5, TableOrder::ByDirectory, progress);
        FiveGenMember m;
        m.name = "德华";
        m.position = 1;
        m.levelRow = 2;
        m.pieceCount = 8;
        FiveGenOptions o;
        // 7 + 7 × 9 column lines make eight pieces. They alternate right page and left page over
        // four spreads.
        m.lines = shapeMemberTextVertical(columnLines(7 + 7 * 9), "", o).lines;
        s.writeMember(m);
        // Position 1 on row 2: the name is stacked and merged over R2:S2, piece 1 runs from Q to
        // K, and piece 2 runs from J to B on the left page.
        QCOMPARE(text(2, col('R')), QStringLiteral("德华"));
        QCOMPARE(*sheet1().mergedArea(2, col('S')), *office::parseRange("R2:S2"));
        QVERIFY(sheet1().format(2, col('R')).stacked);
        QCOMPARE(text(2, col('Q')), QString::fromStdString(hanzi(6)));
        QCOMPARE(text(2, col('K')), QString::fromStdString(hanzi(6)));
        QCOMPARE(text(2, col('J')), QString::fromStdString(hanzi(6))); // piece 2, left page
        QCOMPARE(text(2, col('B')), QString::fromStdString(hanzi(6)));
        // A spread is six rows, so level 1 of spread 2 is row 8, where piece 3 opens on the right
        // page at S.
        QCOMPARE(text(8, col('S')), QString::fromStdString(hanzi(6)));  // piece 3, spread 2
        // Piece 8 ends on spread 4's left page, at row 6 × 3 + 2 = 20.
        QCOMPARE(text(20, col('B')), QString::fromStdString(hanzi(6))); // piece 8
        QCOMPARE(sheet1().format(2, col('Q')).fontSize, 16.5f);
        QCOMPARE(sheet1().format(2, col('Q')).vertical, office::VAlign::Top);

        // Level 3 at position 2: name in I4:J4, second piece in S10 .. K10.
        FiveGenMember n;
        n.name = "正林";
        n.position = 2;
        n.levelRow = 4;
        n.pieceCount = 2;
        n.lines = shapeMemberTextVertical(columnLines(16), "", o).lines;
        s.writeMember(n);
        QCOMPARE(text(4, col('I')), QStringLiteral("正林"));
        QCOMPARE(text(4, col('H')), QString::fromStdString(hanzi(6)));
        // Row 10 is level 3 of spread 2 (6 + 4), where the second piece opens on the right page.
        QCOMPARE(text(10, col('S')), QString::fromStdString(hanzi(6)));

        FiveGenTable t;
        t.tableCount = 1;
        t.tableIndex = 1;
        // Pages 1 to 8 are used, so there are four spreads.
        t.nextFreePosition = 9;
        t.title = "长房";
        t.volumeDescription = "始祖";
        t.firstGeneration = 21;
        QCOMPARE(s.formatSpreads(t, 0), 4);
        // Spread 1: information in T, labels in A, title over A1:S1.
        QCOMPARE(text(1, col('T')), QStringLiteral("张氏宗谱"));
        QCOMPARE(text(3, col('T')), QStringLiteral("卷零一"));
        QCOMPARE(text(4, col('T')), QStringLiteral("始祖"));
        // The page numeral sits on the fifth row of the information column and counts spreads.
        QCOMPARE(text(5, col('T')), QStringLiteral("第一页"));
        QCOMPARE(text(6, col('T')), QStringLiteral("百忍堂"));
        // Level rows 2 to 6 are labelled with generations 21 to 25, counted from firstGeneration.
        QCOMPARE(text(2, col('A')), QStringLiteral("廿一世"));
        QCOMPARE(text(6, col('A')), QStringLiteral("廿五世"));
        QCOMPARE(text(1, col('A')), QStringLiteral("长房"));
        QCOMPARE(*sheet1().mergedArea(1, col('A')), *office::parseRange("A1:S1"));
        // Spread 2 mirrors it.
        QCOMPARE(text(7, col('A')), QStringLiteral("张氏宗谱"));
        QCOMPARE(text(11, col('A')), QStringLiteral("第二页"));
        QCOMPARE(text(8, col('T')), QStringLiteral("廿一世"));
        // On the mirrored spread the title spans B7:T7 instead of A1:S1.
        QCOMPARE(*sheet1().mergedArea(7, col('T')), *office::parseRange("B7:T7"));
        // Geometry, frames and one page per spread.
        QCOMPARE(sheet1().rowHeight(7), 40.0);
        QCOMPARE(sheet1().rowHeight(12), 138.0);
        QCOMPARE(sheet1().topLine(1, 1).style, office::LineStyle::Double);
        QCOMPARE(sheet1().leftLine(3, col('B')).style, office::LineStyle::Thin);
        // A break falls before the first row of each later spread, which gives four printed pages.
        QCOMPARE(sheet1().pageSetup().rowBreaks, (std::set<int>{7, 13, 19}));
        QCOMPARE(office::Pagination(sheet1()).pageCount(), 4);
    }

    // Register name and hall name of a spread: top or centred by the spread's
    // place in its table and the parity of the table's first spread.
    void verticalSideAlignments_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("t");
        QTest::addColumn<char>("info");
        QTest::addColumn<bool>("registerTop");
        QTest::addColumn<bool>("hallTop");
        // offset is where the table's first spread lies on the sheet and t is the spread within
        // the table. An odd t puts the information column at T, an even t at A.
        QTest::newRow("first spread odd, t 1") << 0 << 1 << 'T' << true << false;
        QTest::newRow("first spread odd, t 2") << 0 << 2 << 'A' << true << false;
        QTest::newRow("first spread even, t 1") << 1 << 1 << 'T' << false << false;
        QTest::newRow("first spread even, t 2") << 1 << 2 << 'A' << true << true;
    }
    void verticalSideAlignments()
    {
        QFETCH(int, offset);
        QFETCH(int, t);
        QFETCH(char, info);
        QFETCH(bool, registerTop);
        QFETCH(bool, hallTop);
        sheets::openExcelSession();
        TableProgress progress;
        SheetTexts texts{"华文中宋", "张氏宗谱", "百忍堂", "卷零一", false};
        FiveGenVerticalSheet s(texts, 16.5, TableOrder::ByDirectory, progress);
        FiveGenTable table;
        table.nextFreePosition = 5;
        table.firstGeneration = 1;
        // nextFreePosition 5 gives two spreads.
        QCOMPARE(s.formatSpreads(table, offset), 2);
        // First sheet row of the checked spread, at six rows a spread: offset 1 and t 2 give row
        // 13.
        const int r0 = (offset + t - 1) * 6 + 1;
        QCOMPARE(text(r0, col(info)), QStringLiteral("张氏宗谱"));
        QCOMPARE(text(r0 + 5, col(info)), QStringLiteral("百忍堂"));
        const auto top = office::VAlign::Top;
        const auto centre = office::VAlign::Center;
        QCOMPARE(sheet1().format(r0, col(info)).vertical, registerTop ? top : centre);
        QCOMPARE(sheet1().format(r0 + 5, col(info)).vertical, hallTop ? top : centre);
        // The page-numeral row, r0 + 4, is centred in all four cases.
        QCOMPARE(sheet1().format(r0 + 4, col(info)).vertical, centre);
    }

    void verticalHeadingsAndScript()
    {
        sheets::openExcelSession();
        TableProgress progress;
        // The last SheetTexts flag is the only change from the other sheets here, and it switches
        // names and lines to traditional characters.
        SheetTexts texts{"华文中宋", "张氏宗谱", "百忍堂", "卷零一", true};
        FiveGenVerticalSheet s(texts, 16.5, TableOrder::ByGeneration, progress);
        FiveGenMember m;
        m.name = "张德华";
        m.headingText = "张德华世系";
        m.position = 1;
        m.levelRow = 2;
        // One piece of seven line slots, each reading 东风.
        m.lines = {std::vector<std::string>(7, "东风")};
        s.writeMember(m);
        // Traditional: the whole name and every line.
        QCOMPARE(text(2, col('R')), QStringLiteral("張德華"));
        QCOMPARE(text(2, col('Q')), QStringLiteral("東風"));
        FiveGenTable t;
        t.nextFreePosition = 3;
        t.order = TableOrder::ByGeneration;
        s.formatSpreads(t, 0);
        // Only the right-hand page carries a heading: it spreads over B:S.
        QCOMPARE(*sheet1().mergedArea(1, col('B')), *office::parseRange("B1:S1"));
        // The heading is compared in the form it was given, unlike the name and the lines.
        QCOMPARE(text(1, col('B')), QStringLiteral("张德华世系"));
    }
    void horizontalSheetCells()
    {
        sheets::openExcelSession();
        TableProgress progress;
        SheetTexts texts{"华文中宋", "张氏宗谱", "百忍堂", "卷零一", false};
        FiveGenHorizontalSheet s(texts, TableOrder::ByDirectory, progress);
        // Level L takes rows 2L and 2L + 1 of its spread. The pieces come from the horizontal
        // shaper, so pieceCount matches them.
        auto member = [](const char* name, int position, int level, int bytes) {
            FiveGenMember m;
            m.name = name;
            m.position = position;
            m.levelRow = 2 * level;
            m.pieces = shapeMemberTextHorizontal(hanzi(bytes / 2), FiveGenOptions());
            m.pieceCount = int(m.pieces.size());
            return m;
        };
        // Even position, two pieces: name in D, piece 1 in E, piece 2 on the next spread's left
        // page.
        s.writeMember(member("甲", 2, 1, 200));
        QCOMPARE(text(2, col('D')), QStringLiteral("甲"));
        QCOMPARE(*sheet1().mergedArea(3, col('D')), *office::parseRange("D2:D3"));
        QCOMPARE(text(2, col('E')).size(), 60);
        // Spread 2 starts at row 12, so its level 1 is rows 13:14. The second piece takes B:C on
        // that left page at 16 points.
        QCOMPARE(*sheet1().mergedArea(13, col('B')), *office::parseRange("B13:C14"));
        QCOMPARE(text(13, col('B')).size(), 40);
        QCOMPARE(sheet1().format(13, col('B')).fontSize, 16.f);
        // Odd position, two pieces: one range C:E at 16.5 points.
        s.writeMember(member("乙", 1, 2, 200));
        QCOMPARE(*sheet1().mergedArea(4, col('C')), *office::parseRange("C4:E5"));
        QCOMPARE(text(4, col('C')).size(), 100);
        QCOMPARE(sheet1().format(4, col('C')).fontSize, 16.5f);
        QVERIFY(sheet1().format(4, col('C')).wrap);
        // Six pieces at an odd position: 1+2 on spread 1, 3+4 on spread 2, 5 and 6 nowhere.
        s.writeMember(member("丙", 1, 3, 120 + 5 * 144));
        QCOMPARE(*sheet1().mergedArea(17, col('B')), *office::parseRange("B17:E18"));
        // Level 3 of spread 2, rows 17:18, holds pieces 3 and 4 of 72 characters each across B:E.
        QCOMPARE(text(17, col('B')).size(), 144);
        // Row 28, level 3 of a third spread, stays empty.
        QVERIFY(text(28, col('B')).isEmpty());

        FiveGenTable t;
        t.tableCount = 1;
        t.tableIndex = 1;
        t.nextFreePosition = 6;
        t.title = "长房";
        t.firstGeneration = 1;
        // Six is one past page 5, so there are three spreads.
        QCOMPARE(s.formatSpreads(t, 0), 3);
        // Spread 1: information in F, labels in A, title over A:E (shrunk: first spread odd).
        QCOMPARE(text(1, col('F')), QStringLiteral("张氏宗谱"));
        // Spread 1 holds the register name at F1, the page numeral at F8 and the hall name at F10.
        QCOMPARE(text(8, col('F')), QStringLiteral("第一页"));
        QCOMPARE(text(10, col('F')), QStringLiteral("百忍堂"));
        QCOMPARE(text(2, col('A')), QStringLiteral("一世"));
        QCOMPARE(*sheet1().mergedArea(1, col('A')), *office::parseRange("A1:E1"));
        QVERIFY(sheet1().format(1, col('A')).shrink);
        // Spread 2 mirrors it.
        QCOMPARE(text(12, col('A')), QStringLiteral("张氏宗谱"));
        QCOMPARE(text(19, col('A')), QStringLiteral("第二页"));
        QCOMPARE(text(13, col('F')), QStringLiteral("一世"));
        QCOMPARE(*sheet1().mergedArea(12, col('F')), *office::parseRange("B12:F12"));
        // A title row of 40 points and ten level rows of 69 make eleven rows a spread, so the
        // breaks fall at 12 and 23.
        QCOMPARE(sheet1().rowHeight(12), 40.0);
        QCOMPARE(sheet1().rowHeight(13), 69.0);
        QCOMPARE(sheet1().pageSetup().rowBreaks, (std::set<int>{12, 23}));
        QCOMPARE(sheet1().topLine(1, col('A')).style, office::LineStyle::Double);
        QCOMPARE(sheet1().topLine(4, col('C')).style, office::LineStyle::Thin);

        // A second table starting on an even spread: its titles wrap.
        t.nextFreePosition = 2;
        // Offset 3 puts this table's only spread at row 34. Its numeral reads 第四页 in A41 because
        // the spread is the sheet's fourth.
        QCOMPARE(s.formatSpreads(t, 3), 1);
        QVERIFY(sheet1().format(34, col('B')).wrap);
        QCOMPARE(text(41, col('A')), QStringLiteral("第四页"));
    }

    void horizontalHeadings()
    {
        sheets::openExcelSession();
        TableProgress progress;
        SheetTexts texts{"华文中宋", "张氏宗谱", "百忍堂", "卷零一", false};
        FiveGenHorizontalSheet s(texts, TableOrder::ByGeneration, progress);
        FiveGenMember m;
        // One empty piece: the member has no text.
        m.pieces = {""};
        m.pieceCount = 1;
        m.levelRow = 2;
        m.name = "甲";
        m.headingText = "甲世系";
        m.position = 1;
        s.writeMember(m);
        m.name = "乙";
        m.headingText = "乙世系";
        m.position = 2;
        s.writeMember(m);
        m.name = "丙";
        m.headingText = "丙世系";
        m.position = 3;
        s.writeMember(m);
        FiveGenTable t;
        t.order = TableOrder::ByGeneration;
        t.nextFreePosition = 4;
        // Positions 1 and 2 share spread 1, and position 3 alone makes spread 2 (nextFreePosition
        // 4).
        s.formatSpreads(t, 0);
        // Two different headings stay apart; a lone heading spreads over B:E.
        QCOMPARE(*sheet1().mergedArea(1, col('B')), *office::parseRange("B1:C1"));
        QCOMPARE(*sheet1().mergedArea(1, col('D')), *office::parseRange("D1:E1"));
        QCOMPARE(*sheet1().mergedArea(12, col('B')), *office::parseRange("B12:E12"));
        QCOMPARE(text(12, col('B')), QStringLiteral("丙世系"));
        // An empty text still gets its merged range.
        QCOMPARE(*sheet1().mergedArea(2, col('C')), *office::parseRange("C2:C3"));
    }

    // The longest names and relations an import stores stay inside their
    // boxes: a name shrinks (the workbook writer then writes stacked text at
    // the size it is drawn), a heading is written at a size at which it
    // fits on its page or across the spread.
    void longNamesAndHeadingsFitTheirBoxes_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("relationLength");
        QTest::addColumn<bool>("bothPages"); // two headings: each on its own page
        QTest::newRow("vertical, one heading") << true << 10 << 7 << false;
        QTest::newRow("vertical, two headings") << true << 10 << 8 << true;
        QTest::newRow("horizontal, one heading") << false << 10 << 7 << false;
        QTest::newRow("horizontal, two headings") << false << 10 << 8 << true;
        QTest::newRow("horizontal, longest name") << false << 50 << 8 << true;
    }
    void longNamesAndHeadingsFitTheirBoxes()
    {
        QFETCH(bool, vertical);
        QFETCH(int, nameLength);
        QFETCH(int, relationLength);
        QFETCH(bool, bothPages);
        sheets::openExcelSession();
        TableProgress progress;
        SheetTexts texts{"华文中宋", "张氏宗谱", "百忍堂", "卷零一", false};
        std::unique_ptr<FiveGenSheet> s;
        if (vertical)
            s = std::make_unique<FiveGenVerticalSheet>(texts, 16.5, TableOrder::ByGeneration,
                                                       progress);
        else
            s = std::make_unique<FiveGenHorizontalSheet>(texts, TableOrder::ByGeneration, progress);
        // Sets the horizontal column widths so that columnLeft measures the widths the fit check
        // below relies on.
        if (!vertical)
            setFiveGenHorizontalColumnWidths();
        const std::string name = hanzi(nameLength);
        FiveGenMember m;
        m.name = name;
        m.pieces = {""};
        // Empty text in both layouts, so only the name and the heading are measured.
        m.lines = {{""}};
        m.pieceCount = 1;
        m.levelRow = 2;
        m.position = 1;
        // Relation characters, then the name, then 世系. The two-heading rows use one more relation
        // character.
        m.headingText = testsupport::repeated("长", relationLength) + name + "世系";
        s->writeMember(m);
        if (bothPages) {
            m.position = 2;
            m.headingText = testsupport::repeated("次", relationLength) + name + "世系";
            s->writeMember(m);
        }
        FiveGenTable t;
        t.order = TableOrder::ByGeneration;
        t.nextFreePosition = 3;
        s->formatSpreads(t, 0);

        const office::Sheet& sheet = sheet1();
        const int nameColumn = vertical ? col('R') : col('B');
        // Whatever its length, the name is stacked and shrunk to fit its box.
        QVERIFY(sheet.format(2, nameColumn).stacked);
        QVERIFY(sheet.format(2, nameColumn).shrink);
        // Each heading cell of row 1, by its merged area: its text fits at
        // its size, whole ems a character, lines 1.1875 em apart.
        std::set<int> seen;
        for (int column = col('B'); column <= col(vertical ? 'S' : 'E'); ++column) {
            const auto area = sheet.mergedArea(1, column);
            // Each merged heading area is checked once, by its first column; unmerged or empty
            // cells are skipped.
            if (!area || !seen.insert(area->firstColumn).second || text(1, column).isEmpty())
                continue;
            const office::CellFormat& f = sheet.format(1, area->firstColumn);
            const double size = f.fontSize;
            // Usable width is the area's span less 3 points.
            const double width =
                sheet.columnLeft(area->lastColumn + 1) - sheet.columnLeft(area->firstColumn) - 3;
            const double height = sheet.rowHeight(1);
            // Line pitch is 1.1875 em, so 21.375 points at 18 points.
            const double pitch = size * 14.25 / 12;
            const double count = text(1, area->firstColumn).size();
            // Across both pages the heading has room at 18 points.
            QCOMPARE(size < 18, bothPages);
            if (vertical) {
                // Vertical heading: characters per column come from the row height less 2 points.
                // The columns needed, times the font size, must fit in the width.
                const double perColumn = std::floor((height - 2) / pitch);
                QVERIFY2(std::ceil(count / perColumn) * size <= width,
                         qPrintable(QStringLiteral("%1 at %2 pt").arg(count).arg(size)));
            } else {
                // Horizontal heading: whole characters per line come from the width. The lines
                // needed, times the pitch, must fit in the row height.
                const double perLine = std::floor(width / size);
                QVERIFY2(std::ceil(count / perLine) * pitch <= height,
                         qPrintable(QStringLiteral("%1 at %2 pt").arg(count).arg(size)));
            }
        }
        // At least one heading must actually have been measured.
        QVERIFY(!seen.empty());
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestFiveGen)
#include "tst_fivegen.moc"
