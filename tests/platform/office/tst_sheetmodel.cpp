#include "platform/office/CellMap.h"
#include "platform/office/CellRange.h"
#include "platform/office/Sheet.h"
#include "platform/office/Workbook.h"
#include "platform/office/XlsxWriter.h"
#include "support/DrawingAnchors.h"
#include "support/OrientedJpeg.h"
#include "support/ZipEntry.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <tuple>

using namespace office;

namespace
{

// The sheet as Excel keeps it, cell by cell: every cell a write reaches has
// its own text, format and lines. The model's reads must agree with it, and
// its cell count with the cells reached.
struct ReferenceSheet {
    struct Cell {
        std::string text;
        CellFormat format;
        GridLine top, left;
    };
    std::map<std::pair<int, int>, Cell> cells;
    std::vector<CellRange> merges;

    const CellRange* areaOf(int row, int column) const
    {
        for (const CellRange& a : merges)
            if (a.contains(row, column))
                return &a;
        return nullptr;
    }
    bool hidden(int row, int column) const
    {
        const CellRange* a = areaOf(row, column);
        return a && (row != a->firstRow || column != a->firstColumn);
    }
    Cell* find(int row, int column)
    {
        const auto it = cells.find({row, column});
        return it == cells.end() ? nullptr : &it->second;
    }
    static void patch(CellFormat& f, const FormatPatch& p)
    {
        if (p.fontName >= 0)
            f.fontName = std::uint16_t(p.fontName);
        if (p.fontSize > 0)
            f.fontSize = p.fontSize;
        f.bold |= p.setBold;
        if (p.setHorizontal)
            f.horizontal = p.horizontal;
        if (p.setVertical)
            f.vertical = p.vertical;
        f.wrap |= p.setWrap;
        f.shrink |= p.setShrink;
        f.stacked |= p.setStacked;
    }
    static void setStyle(GridLine& line, LineStyle style)
    {
        line = style == LineStyle::None ? GridLine{} : GridLine{style, line.rgb};
    }
    template <typename F> static void each(const CellRange& r, F&& f)
    {
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            for (int column = r.firstColumn; column <= r.lastColumn; ++column)
                f(row, column);
    }

    void setValue(const CellRange& r, const std::string& text)
    {
        each(r, [&](int row, int column) {
            if (hidden(row, column))
                return;
            if (!text.empty())
                cells[{row, column}].text = text;
            else if (Cell* c = find(row, column))
                c->text.clear();
        });
    }
    void merge(const CellRange& r)
    {
        if (r.isSingleCell())
            return;
        std::erase_if(merges, [&](const CellRange& a) { return a.intersects(r); });
        merges.push_back(r);
        each(r, [&](int row, int column) {
            if (Cell* c = find(row, column); c && (row != r.firstRow || column != r.firstColumn))
                c->text.clear();
        });
    }
    void applyFormat(const CellRange& r, const FormatPatch& p)
    {
        if (!p.isEmpty())
            each(r, [&](int row, int column) { patch(cells[{row, column}].format, p); });
    }
    // The top line of (row, column) and the left line of (row, column).
    void line(int row, int column, bool top, LineStyle style)
    {
        if (style == LineStyle::None) {
            if (Cell* c = find(row, column))
                (top ? c->top : c->left) = GridLine{};
            return;
        }
        Cell& c = cells[{row, column}];
        setStyle(top ? c.top : c.left, style);
    }
    void setAllLines(const CellRange& r, LineStyle style)
    {
        each({r.firstRow, r.firstColumn, r.lastRow + 1, r.lastColumn},
             [&](int row, int column) { line(row, column, true, style); });
        each({r.firstRow, r.firstColumn, r.lastRow, r.lastColumn + 1},
             [&](int row, int column) { line(row, column, false, style); });
    }
    void setEdgeLine(const CellRange& r, Sheet::Edge edge, LineStyle style)
    {
        if (edge == Sheet::Edge::Top || edge == Sheet::Edge::Bottom) {
            const int row = edge == Sheet::Edge::Top ? r.firstRow : r.lastRow + 1;
            each({row, r.firstColumn, row, r.lastColumn},
                 [&](int rr, int column) { line(rr, column, true, style); });
        } else {
            const int column = edge == Sheet::Edge::Left ? r.firstColumn : r.lastColumn + 1;
            each({r.firstRow, column, r.lastRow, column},
                 [&](int row, int cc) { line(row, cc, false, style); });
        }
    }
    void setOutline(const CellRange& r, LineStyle style)
    {
        for (const auto edge :
             {Sheet::Edge::Left, Sheet::Edge::Top, Sheet::Edge::Bottom, Sheet::Edge::Right})
            setEdgeLine(r, edge, style);
    }
    void setLineColor(const CellRange& r, std::uint32_t rgb)
    {
        auto recolor = [rgb](GridLine& l) {
            l = {l.style == LineStyle::None ? LineStyle::Thin : l.style, rgb};
        };
        each({r.firstRow, r.firstColumn, r.lastRow + 1, r.lastColumn}, [&](int row, int column) {
            recolor(cells[{row, column}].top);
        });
        each({r.firstRow, r.firstColumn, r.lastRow, r.lastColumn + 1}, [&](int row, int column) {
            recolor(cells[{row, column}].left);
        });
    }
    void writeCells(const CellRange& r, const std::string& text, const FormatPatch& p,
                    std::optional<LineStyle> lines)
    {
        if (lines && *lines == LineStyle::None) {
            setValue(r, text);
            applyFormat(r, p);
            setAllLines(r, *lines);
            return;
        }
        const bool create = !text.empty() || !p.isEmpty() || lines;
        each(r, [&](int row, int column) {
            Cell* c = create ? &cells[{row, column}] : find(row, column);
            if (!c)
                return;
            if (!hidden(row, column))
                c->text = text;
            patch(c->format, p);
            if (lines) {
                setStyle(c->top, *lines);
                setStyle(c->left, *lines);
                if (row == r.lastRow)
                    setStyle(cells[{row + 1, column}].top, *lines);
                if (column == r.lastColumn)
                    setStyle(cells[{row, column + 1}].left, *lines);
            }
        });
    }
};

// Every read of every cell of the first rows and columns agrees.
bool sameReads(const Sheet& s, ReferenceSheet& reference, int rows, int columns)
{
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column) {
            const ReferenceSheet::Cell* c = reference.find(row, column);
            const ReferenceSheet::Cell none;
            const ReferenceSheet::Cell& want = c ? *c : none;
            const CellRange* area = reference.areaOf(row, column);
            const std::optional<CellRange> got = s.mergedArea(row, column);
            if (s.text(row, column) != want.text || !(s.format(row, column) == want.format) ||
                !(s.topLine(row, column) == want.top) || !(s.leftLine(row, column) == want.left) ||
                got.has_value() != (area != nullptr) || (area && !(*got == *area))) {
                qWarning("cell %s differs", rangeName({row, column, row, column}).c_str());
                return false;
            }
        }
    if (s.cellCount() != reference.cells.size()) {
        qWarning("%zu cells against %zu", s.cellCount(), reference.cells.size());
        return false;
    }
    return true;
}

} // namespace

class TestSheetModel : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void parsesRanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("cell") << "A1" << true << "A1";
        QTest::newRow("wide") << "C1:EH1" << true << "C1:EH1";
        QTest::newRow("lower case") << "b2:c3" << true << "B2:C3";
        QTest::newRow("reversed") << "C3:B2" << true << "B2:C3";
        QTest::newRow("absolute") << "$A$1:$B$2" << true << "A1:B2";
        QTest::newRow("whole columns") << "B:S" << true << "B1:S1048576";
        QTest::newRow("whole rows") << "3:5" << true << "A3:XFD5";
        QTest::newRow("last cell") << "XFD1048576" << true << "XFD1048576";
        QTest::newRow("beyond columns") << "XFE1" << false << "";
        QTest::newRow("past a worksheet's rows")
            << "A1048577:B1048580" << true << "A1048577:B1048580";
        QTest::newRow("last row held") << "A16777216" << true << "A16777216";
        QTest::newRow("beyond rows") << "A16777217" << false << "";
        QTest::newRow("row 0") << "A0" << false << "";
        QTest::newRow("letter alone") << "A" << false << "";
        QTest::newRow("mixed kinds") << "A1:B" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("trailing junk") << "A1 " << false << "";
    }
    void parsesRanges()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, normalised);
        const auto range = parseRange(text.toStdString());
        QCOMPARE(range.has_value(), valid);
        if (valid)
            QCOMPARE(QString::fromStdString(rangeName(*range)), normalised);
    }

    void cellMapAgreesWithStdMap()
    {
        CellMap<int> map;
        std::map<std::uint64_t, int> reference;
        std::mt19937 random(7);
        for (int i = 0; i < 200000; ++i) {
            const std::uint64_t key = cellKey(int(random() % 300) + 1, int(random() % 40) + 1);
            if (random() % 3 == 0) {
                map.erase(key);
                reference.erase(key);
            } else {
                map.at(key) = i;
                reference[key] = i;
            }
        }
        QCOMPARE(map.size(), reference.size());
        for (const auto& [key, value] : reference) {
            const int* found = map.find(key);
            QVERIFY(found);
            QCOMPARE(*found, value);
        }
        QVERIFY(!map.find(cellKey(0, 3))); // the row above the sheet
        QVERIFY(!map.find(cellKey(5, 0)));
        for (int row = 0; row <= 302; ++row) // nothing found that is not there
            for (int column = 0; column <= 41; ++column)
                QCOMPARE(map.find(cellKey(row, column)) != nullptr,
                         reference.count(cellKey(row, column)) == 1);
        std::size_t seen = 0;
        map.forEach([&](std::uint64_t key, int) { seen += reference.count(key); });
        QCOMPARE(seen, reference.size());
        std::vector<std::uint64_t> inOrder;
        map.forEachInOrder([&](std::uint64_t key, int) { inOrder.push_back(key); });
        std::vector<std::uint64_t> expected;
        for (const auto& entry : reference)
            expected.push_back(entry.first);
        QVERIFY(inOrder == expected);
    }

    // Cells far below the others first, then rows filled up to and past
    // them, with cells of the first and of later columns: every cell is
    // found with its last value, erased ones are not, and walks see each
    // once, in key order.
    void cellMapKeepsFarCellsAsTheRowsFillUp()
    {
        CellMap<int> map;
        std::map<std::uint64_t, int> reference;
        auto put = [&](int row, int column, int value) {
            map.at(cellKey(row, column)) = value;
            reference[cellKey(row, column)] = value;
        };
        const int far[] = {20000, 50001, 90000, kMaxModelRows};
        for (const int row : far)
            for (const int column : {1, 15, 16, 31, 32, 200})
                put(row, column, row + column);
        std::mt19937 random(3);
        for (int row = 1; row <= 100000; ++row) {
            put(row, int(random() % 31) + 1, row);
            if (row % 7 == 0)
                put(row, int(random() % 100) + 1, -row);
            if (row % 50 == 0) {
                const std::uint64_t key = cellKey(int(random() % unsigned(row)) + 1, 16);
                map.erase(key);
                reference.erase(key);
            }
        }
        put(50001, 1, 7); // written again once its row is in the table
        map.erase(cellKey(90000, 15));
        reference.erase(cellKey(90000, 15));
        QCOMPARE(map.size(), reference.size());
        for (const auto& [key, value] : reference) {
            const int* found = map.find(key);
            QVERIFY(found);
            QCOMPARE(*found, value);
        }
        for (const int row : far)
            for (const int column : {1, 2, 15, 16, 17, 31, 32, 33, 200})
                QCOMPARE(map.find(cellKey(row, column)) != nullptr,
                         reference.count(cellKey(row, column)) == 1);
        std::size_t seen = 0;
        map.forEach([&](std::uint64_t key, int) { seen += reference.count(key); });
        QCOMPARE(seen, reference.size());
        std::vector<std::uint64_t> inOrder, expected;
        map.forEachInOrder([&](std::uint64_t key, int) { inOrder.push_back(key); });
        for (const auto& entry : reference)
            expected.push_back(entry.first);
        QVERIFY(inOrder == expected);
    }

    // Rows far apart, one emptied again, and the map cleared: finds in rows
    // that hold nothing, or never held anything, find nothing; the far rows
    // and columns come in key order.
    void cellMapFindsNothingInEmptyRows()
    {
        CellMap<int> map;
        const int rows[] = {1, 63, 64, 65, 200, kMaxModelRows};
        for (const int row : rows)
            for (const int column : {1, 16, 17, kMaxColumns})
                map.at(cellKey(row, column)) = row + column;
        for (const int column : {1, 16, 17, kMaxColumns})
            map.erase(cellKey(64, column));
        for (const int row : {0, 1, 2, 62, 63, 64, 65, 66, 127, 128, 200, 201, kMaxModelRows - 1,
                              kMaxModelRows, kMaxModelRows + 1})
            for (const int column : {1, 2, 16, 17, 18, kMaxColumns}) {
                const bool held = row != 64 && std::find(std::begin(rows), std::end(rows), row) !=
                                                   std::end(rows);
                const bool written = column == 1 || column == 16 || column == 17 ||
                                     column == kMaxColumns;
                const int* found = map.find(cellKey(row, column));
                QCOMPARE(found != nullptr, held && written);
                if (found)
                    QCOMPARE(*found, row + column);
            }
        std::vector<std::uint64_t> inOrder, expected;
        map.forEachInOrder([&](std::uint64_t key, int) { inOrder.push_back(key); });
        for (const int row : rows)
            for (const int column : {1, 16, 17, kMaxColumns})
                if (row != 64)
                    expected.push_back(cellKey(row, column));
        QVERIFY(inOrder == expected);
        map.clear();
        QVERIFY(!map.find(cellKey(1, 1)));
        map.at(cellKey(3, 3)) = 7;
        QVERIFY(!map.find(cellKey(1, 1)));
        QCOMPARE(*map.find(cellKey(3, 3)), 7);
    }

    // The in-order walk over maps of every spread of keys: a few cells, cells
    // all over the grid, one long row and one column; the order kept once
    // serves two walks.
    void cellMapWalksInKeyOrder_data()
    {
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("rows");    // rows drawn from 1 .. rows
        QTest::addColumn<int>("columns"); // columns from 1 .. columns
        QTest::newRow("few") << 40 << 30 << 20;
        QTest::newRow("whole grid") << 100000 << kMaxModelRows << kMaxColumns;
        QTest::newRow("one row") << 5000 << 1 << kMaxColumns;
        QTest::newRow("one column") << 50000 << kMaxModelRows << 1;
    }

    void cellMapWalksInKeyOrder()
    {
        QFETCH(int, cells);
        QFETCH(int, rows);
        QFETCH(int, columns);
        CellMap<int> map;
        std::map<std::uint64_t, int> reference;
        std::mt19937 random(11);
        for (int i = 0; i < cells; ++i) {
            const std::uint64_t key = cellKey(int(random() % unsigned(rows)) + 1,
                                              int(random() % unsigned(columns)) + 1);
            map.at(key) = i;
            reference[key] = i;
        }
        std::vector<std::pair<std::uint64_t, int>> expected(reference.begin(), reference.end());
        const CellMap<int>::Order order = map.order();
        for (int walk = 0; walk < 2; ++walk) {
            std::vector<std::pair<std::uint64_t, int>> seen;
            map.forEachInOrder(order, [&](std::uint64_t key, int v) { seen.emplace_back(key, v); });
            QVERIFY(seen == expected);
        }
    }

    // Random merges, some over earlier ones, and values written over them:
    // every cell's merged area is the last merge that covered it, if no
    // later merge took any of its cells; hidden cells stay empty.
    void mergedAreasAgreeWithTheLastMerges()
    {
        Sheet s;
        std::vector<CellRange> live; // by brute force
        std::mt19937 random(5);
        for (int i = 0; i < 3000; ++i) {
            const int row = int(random() % 120) + 1, column = int(random() % 30) + 1;
            const CellRange r{row, column, row + int(random() % (i % 7 == 0 ? 9 : 3)),
                              column + int(random() % 4)};
            if (random() % 4 == 0) {
                s.setValue(r, "v" + std::to_string(i));
                continue;
            }
            s.merge(r);
            if (r.isSingleCell())
                continue;
            std::erase_if(live, [&](const CellRange& a) {
                return a.firstRow <= r.lastRow && r.firstRow <= a.lastRow &&
                       a.firstColumn <= r.lastColumn && r.firstColumn <= a.lastColumn;
            });
            live.push_back(r);
        }
        std::vector<CellRange> areas = s.mergedAreas();
        QCOMPARE(areas.size(), live.size());
        for (int row = 1; row <= 132; ++row)
            for (int column = 1; column <= 36; ++column) {
                const auto at = std::find_if(live.begin(), live.end(), [&](const CellRange& a) {
                    return a.contains(row, column);
                });
                const std::optional<CellRange> area = s.mergedArea(row, column);
                QCOMPARE(area.has_value(), at != live.end());
                if (!area)
                    continue;
                QCOMPARE(*area, *at);
                if (row != area->firstRow || column != area->firstColumn)
                    QVERIFY(s.text(row, column).empty());
            }
    }

    // A long output runs on past a worksheet's last row, up to the model's.
    void rowsRunOnPastTheWorksheetsLastRow()
    {
        Sheet s;
        const int far = kMaxRows + 40;
        s.setValue({far, 1, far, 1}, "末");
        s.merge({kMaxRows, 2, kMaxRows + 1, 3});
        s.setValue({kMaxRows, 2, kMaxRows + 1, 3}, "跨");
        s.setRowHeight(far, far, 30);
        s.setValue({kMaxModelRows, 1, kMaxModelRows, 1}, "底");
        QCOMPARE(std::string(s.text(far, 1)), std::string("末"));
        QCOMPARE(std::string(s.text(kMaxRows, 2)), std::string("跨"));
        QCOMPARE(*s.mergedArea(kMaxRows + 1, 3), (CellRange{kMaxRows, 2, kMaxRows + 1, 3}));
        QCOMPARE(std::string(s.text(kMaxModelRows, 1)), std::string("底"));
        QCOMPARE(s.usedRange()->lastRow, kMaxModelRows);
        QCOMPARE(s.rowHeight(far), 30.0);
        QCOMPARE(s.rowTop(far + 1) - s.rowTop(far), 30.0);
        QCOMPARE(s.rowAt(s.rowTop(far) + 1), far);
        QCOMPARE(s.rowAt(s.rowTop(far + 1) + 1), far + 1);
        QCOMPARE(s.rowAt(s.rowTop(kMaxModelRows + 1) + 1000), kMaxModelRows); // beyond the end

        // Past the model's last row nothing is written.
        const CellRange beyond{kMaxModelRows + 1, 1, kMaxModelRows + 1, 1};
        s.setValue(beyond, "x");
        s.merge({kMaxModelRows, 1, kMaxModelRows + 1, 1});
        s.writeCells(beyond, "x", {}, LineStyle::Thin);
        s.setRowHeight(kMaxModelRows + 1, kMaxModelRows + 1, 30);
        QVERIFY(s.text(kMaxModelRows + 1, 1).empty());
        QVERIFY(!s.mergedArea(kMaxModelRows, 1));
        QCOMPARE(s.usedRange()->lastRow, kMaxModelRows);
        QCOMPARE(s.lastCustomRow(), far);
    }

    void usedRangeCoversWritesNotLinesBeyond()
    {
        Sheet s;
        QVERIFY(!s.usedRange());
        s.setAllLines(*parseRange("B2:C3"), LineStyle::Thin);
        s.setValue(*parseRange("E1"), "x");
        QCOMPARE(*s.usedRange(), *parseRange("B1:E3"));
    }

    void picturesAnchorToTheCellUnderTheirCorner()
    {
        QTemporaryDir dir;
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString file = dir.filePath(QStringLiteral("p.gif.jpg"));
        QVERIFY(image.save(file, "BMP")); // a ".jpg" holding BMP data
        Sheet s;
        s.setColumnWidth(1, 1, 10); // 85 px = 63.75 pt
        QVERIFY(s.insertPicture(file.toStdString(), 70, 20, 40, 30));
        QVERIFY(
            !s.insertPicture(dir.filePath(QStringLiteral("none.jpg")).toStdString(), 0, 0, 10, 10));
        QCOMPARE(s.pictures().size(), std::size_t(1));
        const Picture& p = s.pictures().front();
        QCOMPARE(p.anchorColumn, 2);
        QCOMPARE(p.anchorRow, 2);
        QCOMPARE(p.offsetX, 70 - 63.75);
        QCOMPARE(p.offsetY, 20 - 14.25);
        QVERIFY(!p.isJpeg);
        QCOMPARE(s.pictureLeft(p), 70.0);
        // Later width changes move the picture with its cell, as in Excel.
        s.setColumnWidth(1, 1, 20);
        QCOMPARE(s.pictureLeft(p), 165 * 0.75 + 70 - 63.75);
    }

    // A portrait keeps its shape: as large as fits the box, centred in it;
    // stretched only when asked. A photo turned by its EXIF tag has the shape
    // it shows. The saved file anchors it by the cell under its top-left
    // corner and its size, so that a viewer with other column widths
    // (LibreOffice's are wider) places it with the same size, not stretched
    // between two cells.
    void picturesKeepTheirShapeInsideTheirBox_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("proportional");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // Into the 445 x 685 pt box at (4, 40.5) of a biography page.
        QTest::newRow("3:4 photo") << QSize(300, 400) << 0 << true << 4.0
                                   << 40.5 + (685 - 593.3333) / 2 << 445.0 << 593.3333;
        QTest::newRow("3:4 photo stored 4:3, turned by its tag")
            << QSize(400, 300) << 6 << true << 4.0 << 40.5 + (685 - 593.3333) / 2 << 445.0
            << 593.3333;
        QTest::newRow("4:3 photo")
            << QSize(400, 300) << 0 << true << 4.0 << 40.5 + (685 - 333.75) / 2 << 445.0 << 333.75;
        QTest::newRow("tall strip")
            << QSize(100, 1000) << 0 << true << 4.0 + (445 - 68.5) / 2 << 40.5 << 68.5 << 685.0;
        QTest::newRow("stretched")
            << QSize(300, 400) << 0 << false << 4.0 << 40.5 << 445.0 << 685.0;
    }
    void picturesKeepTheirShapeInsideTheirBox()
    {
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(bool, proportional);
        QFETCH(double, left);
        QFETCH(double, top);
        QFETCH(double, width);
        QFETCH(double, height);
        QTemporaryDir dir;
        QImage image(stored, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString file = dir.filePath(QStringLiteral("photo.jpg"));
        if (orientation) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(orientedJpeg(image, orientation)));
        } else {
            QVERIFY(image.save(file, "JPG"));
        }
        Workbook book;
        Sheet& s = *book.sheet(1);
        QVERIFY(s.insertPicture(file.toStdString(), 4, 40.5, 445, 685,
                                proportional ? PictureFit::Proportional : PictureFit::Stretch));
        const Picture& p = s.pictures().front();
        QVERIFY(qAbs(s.pictureLeft(p) - left) < 0.01);
        QVERIFY(qAbs(s.pictureTop(p) - top) < 0.01);
        QVERIFY(qAbs(p.width - width) < 0.01);
        QVERIFY(qAbs(p.height - height) < 0.01);
        const QSize shown = orientation ? stored.transposed() : stored;
        if (proportional)
            QVERIFY(qAbs(p.width / p.height - double(shown.width()) / shown.height()) < 1e-6);

        const QString path = dir.filePath(QStringLiteral("photo.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));
        const QByteArray drawing = zipEntry(path, QStringLiteral("xl/drawings/drawing1.xml"));
        const QList<DrawingAnchor> anchors = drawingAnchors(drawing);
        QCOMPARE(anchors.size(), 1);
        const DrawingAnchor& a = anchors.front();
        QCOMPARE(a.kind, QStringLiteral("oneCellAnchor"));
        QVERIFY(!a.hasTo);
        // The model's anchor cell and offset (whole pixels of 9,525 EMU) ...
        constexpr qint64 kEmuPerPoint = 12700, kEmuPerPixel = 9525;
        QCOMPARE(a.column, p.anchorColumn - 1);
        QCOMPARE(a.row, p.anchorRow - 1);
        QCOMPARE(a.columnOffset, std::lround(p.offsetX / 0.75) * kEmuPerPixel);
        QCOMPARE(a.rowOffset, std::lround(p.offsetY / 0.75) * kEmuPerPixel);
        // ... and its size, so the shape it shows.
        QVERIFY2(qAbs(a.width - width * kEmuPerPoint) <= 1, drawing.constData());
        QVERIFY2(qAbs(a.height - height * kEmuPerPoint) <= 1, drawing.constData());
        if (proportional)
            QVERIFY(qAbs(double(a.width) / a.height - double(shown.width()) / shown.height()) <
                    1e-5);
    }

    void picturesOfTheSameBytesShareThem()
    {
        QTemporaryDir dir;
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString blue = dir.filePath(QStringLiteral("blue.png"));
        const QString copy = dir.filePath(QStringLiteral("copy.png"));
        const QString red = dir.filePath(QStringLiteral("red.png"));
        QVERIFY(image.save(blue) && QFile::copy(blue, copy));
        image.fill(Qt::red);
        QVERIFY(image.save(red));
        Sheet s;
        for (const QString& file : {blue, red, copy, blue})
            QVERIFY(s.insertPicture(file.toStdString(), 0, 0, 10, 10));
        const std::vector<Picture>& p = s.pictures();
        QVERIFY(p[0].data.isSharedWith(p[2].data) && p[0].data.isSharedWith(p[3].data));
        QVERIFY(!p[0].data.isSharedWith(p[1].data));
        QVERIFY(p[1].data.str() != p[0].data.str());
        QCOMPARE(QImage::fromData(QByteArray::fromStdString(p[3].data)).pixelColor(5, 5),
                 QColor(Qt::blue));
    }

    // A PNG cut short holds no whole picture: it is named among the
    // unreadable ones and not placed, as one that does not decode.
    void truncatedPngIsUnreadable()
    {
        QTemporaryDir dir;
        QImage image(60, 60, QImage::Format_RGB32);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 4));
        const QString whole = dir.filePath(QStringLiteral("whole.png"));
        QVERIFY(image.save(whole));
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        const QString cut = dir.filePath(QStringLiteral("cut.png"));
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(bytes.left(bytes.size() / 2)), qint64(bytes.size() / 2));
        out.close();

        Sheet s;
        QVERIFY(!s.insertPicture(cut.toStdString(), 0, 0, 100, 100));
        QCOMPARE(s.unreadablePictures(), std::vector<std::string>{cut.toStdString()});
        QVERIFY(s.pictures().empty());
        QVERIFY(s.insertPicture(whole.toStdString(), 0, 0, 100, 100));
        QCOMPARE(s.pictures().front().data.str(), bytes.toStdString()); // its own bytes
    }

    // Random writes, merges over earlier ones and lines, often over whole
    // merged areas whose cells then share the top-left's format: every read
    // agrees with a sheet that keeps each cell on its own.
    void mergedAreasReadAsCellByCell()
    {
        for (const unsigned seed : {1u, 2u, 3u, 4u}) {
            Sheet s;
            ReferenceSheet reference;
            std::mt19937 random(seed);
            const int fonts[] = {s.fontNameIndex("楷体"), s.fontNameIndex("华文中宋")};
            auto someRange = [&] {
                const std::vector<CellRange> areas = s.mergedAreas();
                if (!areas.empty() && random() % 2 == 0) {
                    CellRange r = areas[random() % areas.size()];
                    if (random() % 3 == 0) { // a little wider, or cut
                        r.lastColumn += int(random() % 3) - 1;
                        r.firstRow = std::max(1, r.firstRow - int(random() % 2));
                    }
                    if (r.lastColumn < r.firstColumn)
                        r.lastColumn = r.firstColumn;
                    return r;
                }
                const int row = int(random() % 24) + 1, column = int(random() % 10) + 1;
                return CellRange{row, column, row + int(random() % 4), column + int(random() % 5)};
            };
            auto somePatch = [&] {
                FormatPatch p;
                switch (random() % 6) {
                case 0:
                    return p; // none
                case 1:
                    p.fontName = fonts[random() % 2];
                    p.fontSize = float(12 + 2 * (random() % 4));
                    break;
                case 2:
                    p.setBold = true;
                    break;
                case 3:
                    p.setHorizontal = true;
                    p.horizontal = random() % 2 ? HAlign::Center : HAlign::Right;
                    p.setShrink = true;
                    break;
                case 4:
                    p.setVertical = true;
                    p.vertical = VAlign::Top;
                    p.setStacked = true;
                    break;
                default:
                    p.setWrap = true;
                    break;
                }
                return p;
            };
            auto someStyle = [&] {
                const LineStyle styles[] = {LineStyle::None, LineStyle::Thin, LineStyle::Double};
                return styles[random() % 3];
            };
            const std::string texts[] = {"", "趙氏", "𠀋公傳"};
            for (int i = 0; i < 4000; ++i) {
                const CellRange r = someRange();
                const std::string& text = texts[random() % 3];
                switch (random() % 10) {
                case 0:
                case 1:
                    s.merge(r);
                    reference.merge(r);
                    break;
                case 2:
                case 3:
                case 4: {
                    const FormatPatch p = somePatch();
                    std::optional<LineStyle> lines;
                    if (random() % 2)
                        lines = someStyle();
                    s.writeCells(r, text, p, lines);
                    reference.writeCells(r, text, p, lines);
                    break;
                }
                case 5: {
                    const FormatPatch p = somePatch();
                    s.applyFormat(r, p);
                    reference.applyFormat(r, p);
                    break;
                }
                case 6:
                    s.setValue(r, text);
                    reference.setValue(r, text);
                    break;
                case 7: {
                    const LineStyle style = someStyle();
                    s.setAllLines(r, style);
                    reference.setAllLines(r, style);
                    break;
                }
                case 8: {
                    const auto edge = Sheet::Edge(random() % 4);
                    const LineStyle style = someStyle();
                    s.setEdgeLine(r, edge, style);
                    reference.setEdgeLine(r, edge, style);
                    break;
                }
                default: {
                    const std::uint32_t rgb = random() % 2 ? 0xFF0000 : 0x0000FF;
                    s.setLineColor(r, rgb);
                    reference.setLineColor(r, rgb);
                    break;
                }
                }
                if (i % 100 == 99)
                    QVERIFY2(sameReads(s, reference, 32, 18),
                             qPrintable(QStringLiteral("seed %1, write %2").arg(seed).arg(i)));
            }
            QVERIFY(sameReads(s, reference, 32, 18));
        }
    }

    // A write that clears the lines holds what the three calls it stands for
    // hold: the same entries, cell count and format table, not only the same
    // reads (the saved file is written from the entries). Short runs of
    // writes on fresh sheets, so that many cells have no entry yet.
    void writeCellsWithoutLinesKeepsTheEntriesOfTheThreeCalls()
    {
        std::mt19937 random(5);
        auto someRange = [&](const Sheet& s) {
            const std::vector<CellRange> areas = s.mergedAreas();
            if (!areas.empty() && random() % 2 == 0) {
                CellRange r = areas[random() % areas.size()];
                if (random() % 2 == 0) // cut, or a little wider
                    r.lastColumn = std::max(r.firstColumn, r.lastColumn + int(random() % 3) - 1);
                return r;
            }
            const int row = int(random() % 8) + 1, column = int(random() % 8) + 1;
            return CellRange{row, column, row + int(random() % 3), column + int(random() % 6)};
        };
        auto somePatch = [&](int font) {
            FormatPatch p;
            switch (random() % 4) {
            case 0:
                break; // none
            case 1:
                p.fontName = font;
                p.fontSize = 17;
                p.setShrink = true;
                break;
            case 2:
                p.setBold = true;
                p.setStacked = true;
                break;
            default:
                p.setVertical = true;
                p.vertical = VAlign::Center;
                break;
            }
            return p;
        };
        auto entries = [](const Sheet& s) {
            std::map<std::uint64_t, std::tuple<std::uint32_t, int, int, int>> all;
            s.grid().forEach([&](std::uint64_t key, const Sheet::Entry& e) {
                all[key] = {e.text, e.format, e.top, e.left};
            });
            return all;
        };
        const std::string texts[] = {"", "孫氏", "𠀋公傳"};
        const LineStyle styles[] = {LineStyle::None, LineStyle::Thin, LineStyle::Double};
        for (int run = 0; run < 400; ++run) {
            Sheet one, three;
            const int font = one.fontNameIndex("楷体");
            three.fontNameIndex("楷体");
            for (int i = 0; i < 12; ++i) {
                const CellRange r = someRange(one);
                const std::string& text = texts[random() % 3];
                const FormatPatch p = somePatch(font);
                const LineStyle style = styles[random() % 3];
                switch (random() % 8) {
                case 0:
                case 1:
                    one.merge(r);
                    three.merge(r);
                    break;
                case 5:
                    one.writeCells(r, text, p, style);
                    three.writeCells(r, text, p, style);
                    break;
                case 6:
                    one.setAllLines(r, style);
                    three.setAllLines(r, style);
                    break;
                case 7:
                    one.setLineColor(r, 0xFF0000);
                    three.setLineColor(r, 0xFF0000);
                    break;
                default:
                    one.writeCells(r, text, p, LineStyle::None);
                    three.setValue(r, text);
                    three.applyFormat(r, p);
                    three.setAllLines(r, LineStyle::None);
                    break;
                }
                const QString where = QStringLiteral("run %1, write %2").arg(run).arg(i);
                QVERIFY2(entries(one) == entries(three), qPrintable(where));
                QVERIFY2(one.cellCount() == three.cellCount(), qPrintable(where));
            }
            QCOMPARE(one.formatCount(), three.formatCount());
            for (std::size_t f = 0; f < one.formatCount(); ++f)
                QVERIFY(one.formatAt(std::uint16_t(f)) == three.formatAt(std::uint16_t(f)));
            QCOMPARE(one.usedRange(), three.usedRange());
        }
    }

    // Cases of merged areas written as a whole, then in part, unmerged or
    // lined: the reads stay those of cell-by-cell formats.
    void formattedMergedAreas_data()
    {
        QTest::addColumn<int>("steps");
        QTest::newRow("formatted, then unmerged by an overlapping merge") << 0;
        QTest::newRow("formatted, then a part formatted again") << 1;
        QTest::newRow("formatted, then lines inside it and around it") << 2;
        QTest::newRow("top-left formatted alone before the area") << 3;
        QTest::newRow("formatted twice, then merged again over itself") << 4;
        QTest::newRow("formatted, then written with lines") << 5;
    }
    void formattedMergedAreas()
    {
        QFETCH(int, steps);
        Sheet s;
        ReferenceSheet reference;
        FormatPatch body;
        body.fontName = s.fontNameIndex("楷体");
        body.fontSize = 17;
        body.setVertical = true;
        body.vertical = VAlign::Center;
        body.setShrink = true;
        FormatPatch bold;
        bold.setBold = true;
        auto both = [&](auto&& f) {
            f(s);
            f(reference);
        };
        const CellRange line = *parseRange("A2:O2");
        if (steps == 3)
            both([&](auto& t) { t.applyFormat(*parseRange("A2"), bold); });
        both([&](auto& t) {
            t.merge(line);
            t.writeCells(line, "趙公諱德明，字子昭，號東山", body, LineStyle::None);
        });
        switch (steps) {
        case 0:
            both([&](auto& t) {
                t.merge(*parseRange("N1:P3"));
                t.applyFormat(*parseRange("N1:P3"), bold);
            });
            break;
        case 1:
            both([&](auto& t) { t.applyFormat(*parseRange("A2:F2"), bold); });
            break;
        case 2:
            both([&](auto& t) {
                t.setOutline(*parseRange("A1:P3"), LineStyle::Double);
                t.setAllLines(*parseRange("C2:D2"), LineStyle::Thin);
                t.setEdgeLine(*parseRange("H1:I1"), Sheet::Edge::Bottom, LineStyle::Thin);
                t.setLineColor(*parseRange("K2"), 0xFF0000);
            });
            break;
        case 4:
            both([&](auto& t) {
                t.applyFormat(line, bold);
                t.merge(line);
                t.applyFormat(*parseRange("A2:P2"), bold);
            });
            break;
        case 5:
            both([&](auto& t) {
                t.writeCells(*parseRange("A2:P2"), "", bold, LineStyle::Thin);
                t.merge(*parseRange("B1:C2"));
            });
            break;
        }
        QVERIFY(sameReads(s, reference, 5, 18));
    }

    // A line of a page, merged and formatted as a whole, keeps an entry for
    // its top-left cell alone; its other cells read the same format.
    void formattedMergedLineKeepsOneEntry()
    {
        Sheet s;
        FormatPatch body;
        body.fontSize = 17;
        body.setShrink = true;
        for (int row = 2; row <= 31; ++row) {
            const CellRange line{row, 1, row, 15};
            s.merge(line);
            s.writeCells(line, "傳文", body, LineStyle::None);
        }
        QCOMPARE(s.grid().size(), std::size_t(30));
        QCOMPARE(s.cellCount(), std::size_t(30 * 15));
        QCOMPARE(s.format(17, 9).fontSize, 17.0f);
        QVERIFY(s.format(17, 9).shrink);
        QVERIFY(s.text(17, 9).empty());
        QVERIFY(s.format(17, 16) == CellFormat{});
    }

    void wrapWinsOverShrinkOnlyInOutput()
    {
        Sheet s;
        FormatPatch both;
        both.setWrap = true;
        both.setShrink = true;
        s.applyFormat(*parseRange("A1"), both);
        QVERIFY(s.format(1, 1).wrap);
        QVERIFY(s.format(1, 1).shrink);
    }
};

QTEST_GUILESS_MAIN(TestSheetModel)
#include "tst_sheetmodel.moc"
