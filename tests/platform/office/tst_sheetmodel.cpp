#include "platform/office/CellMap.h"
#include "platform/office/CellRange.h"
#include "platform/office/Sheet.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <map>
#include <random>

using namespace office;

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
