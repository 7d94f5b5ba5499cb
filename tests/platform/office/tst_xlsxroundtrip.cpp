#include "platform/office/PagePainter.h"
#include "platform/office/TextFit.h"
#include "platform/office/WorkbookReader.h"
#include "platform/office/XlsxWriter.h"
#include "support/DrawingAnchors.h"
#include "support/OrientedJpeg.h"
#include "support/PaintedTexts.h"
#include "support/XlsxCells.h"
#include "support/ZipEntry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>

using namespace office;
using namespace Qt::Literals::StringLiterals;
using testsupport::cellFontSize;

namespace
{

CellRange at(const char* text)
{
    return *parseRange(text);
}

FormatPatch fontPatch(Sheet& s, const char* name, float size)
{
    FormatPatch p;
    p.fontName = s.fontNameIndex(name);
    p.fontSize = size;
    return p;
}

QString photo(const QTemporaryDir& dir)
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    const QString path = dir.filePath(QStringLiteral("照片.jpg"));
    image.save(path, "JPEG");
    return path;
}

// A sheet with everything the outputs use.
void buildSample(Sheet& s, const QString& picture)
{
    s.merge(at("A1:D1"));
    s.setValue(at("A1:D1"), "王氏宗谱");
    s.applyFormat(at("A1:D1"), fontPatch(s, "华文中宋", 18));
    FormatPatch stacked;
    stacked.setStacked = true;
    stacked.setHorizontal = true;
    stacked.horizontal = HAlign::Center;
    s.merge(at("A2:A5"));
    s.setValue(at("A2:A5"), "始祖");
    s.applyFormat(at("A2:A5"), stacked);
    FormatPatch wrap;
    wrap.setWrap = true;
    s.setValue(at("B2"), "长长的一段生平事迹");
    s.applyFormat(at("B2"), wrap);
    FormatPatch shrink;
    shrink.setShrink = true;
    shrink.setBold = true;
    s.setValue(at("C2"), "缩小字体");
    s.applyFormat(at("C2"), shrink);
    s.setValue(at("D3"), "12");
    s.setAllLines(at("B2:D4"), LineStyle::Thin);
    s.setOutline(at("A1:D5"), LineStyle::Double);
    s.setLineColor(at("C4"), 0xFF0000);
    s.setColumnWidth(1, 1, 3.25);
    s.setColumnWidth(2, 2, 0.5);
    s.setRowHeight(2, 2, 150);
    s.insertPicture(picture.toStdString(), 100, 30, 40, 60);
    s.pageSetup().orientation = Orientation::Landscape;
    s.pageSetup().leftMargin = 40;
    s.pageSetup().rowBreaks = {4};
    s.protect("2195520");
}

bool reddish(const QColor& c)
{
    return c.red() > 180 && c.blue() < 90;
}

bool bluish(const QColor& c)
{
    return c.blue() > 180 && c.red() < 90;
}

// A camera photo of `size` pixels as stored, its left half red and its right
// half blue: a JPEG (with that EXIF orientation when not 0), or a PNG with
// transparency.
QByteArray cameraPhoto(QSize size, int orientation, const QString& format)
{
    QImage image(size, format == u"png" ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
                     Qt::blue);
    painter.end();
    if (format == u"png") {
        image.setPixelColor(0, 0, Qt::transparent);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
    if (orientation != 0)
        return orientedJpeg(image, orientation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return jpeg;
}

// Border styles ("thin", "double", "" for none) of every written cell, by
// reference and side ("B3/bottom"), read from the saved file's XML.
QHash<QString, QString> cellBorders(const QString& path)
{
    QList<QHash<QString, QString>> borders; // side -> style, per border id
    QList<int> xfBorder;                    // border id per cell format
    QXmlStreamReader styles(zipEntry(path, QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        const auto name = styles.name();
        if (styles.isStartElement() && name == u"border") {
            borders.append(QHash<QString, QString>());
        } else if (styles.isStartElement() && !borders.isEmpty() &&
                   (name == u"left" || name == u"right" || name == u"top" || name == u"bottom")) {
            borders.last()[name.toString()] =
                styles.attributes().value(QStringLiteral("style")).toString();
        } else if (name == u"cellXfs") {
            inCellXfs = styles.isStartElement();
        } else if (inCellXfs && styles.isStartElement() && name == u"xf") {
            xfBorder.append(styles.attributes().value(QStringLiteral("borderId")).toInt());
        }
    }
    QHash<QString, QString> result;
    QXmlStreamReader sheet(zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement() || sheet.name() != u"c")
            continue;
        const QString ref = sheet.attributes().value(QStringLiteral("r")).toString();
        const int xf = sheet.attributes().value(QStringLiteral("s")).toInt();
        const auto& border = borders.value(xfBorder.value(xf));
        for (auto it = border.begin(); it != border.end(); ++it)
            result[ref + u'/' + it.key()] = it.value();
    }
    return result;
}

// The alignment attributes of a written cell's format ("textRotation" → "255").
QHash<QString, QString> cellAlignment(const QString& path, const QString& ref)
{
    QList<QHash<QString, QString>> xfs;
    QXmlStreamReader styles(zipEntry(path, QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        const auto name = styles.name();
        if (name == u"cellXfs") {
            inCellXfs = styles.isStartElement();
        } else if (inCellXfs && styles.isStartElement() && name == u"xf") {
            xfs.append(QHash<QString, QString>());
        } else if (inCellXfs && styles.isStartElement() && name == u"alignment") {
            for (const auto& a : styles.attributes())
                xfs.last()[a.name().toString()] = a.value().toString();
        }
    }
    QXmlStreamReader sheet(zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (sheet.isStartElement() && sheet.name() == u"c" &&
            sheet.attributes().value(QStringLiteral("r")) == ref)
            return xfs.value(sheet.attributes().value(QStringLiteral("s")).toInt());
    }
    return {};
}

// Rows of the sheet in each worksheet of a saved file, from the worksheets'
// names ("1-200页") and the sheet's pages, and the last row of each
// worksheet's print area.
struct WorksheetRows {
    QString name;
    int firstRow = 0;
    int lastRow = 0;
    int printedRows = 0;
};

std::vector<WorksheetRows> worksheetRows(const QString& path, const Pagination& pages)
{
    const QString workbook = QString::fromUtf8(zipEntry(path, u"xl/workbook.xml"_s));
    const std::vector<int> starts = pages.pageStartRows();
    std::vector<WorksheetRows> parts;
    static const QRegularExpression sheet(u"<sheet name=\"((\\d+)-(\\d+)页)\""_s);
    for (auto it = sheet.globalMatch(workbook); it.hasNext();) {
        const auto m = it.next();
        WorksheetRows part;
        part.name = m.captured(1);
        const std::size_t first = m.captured(2).toULong() - 1;
        const std::size_t end = m.captured(3).toULong();
        if (first >= starts.size() || end > starts.size())
            return {};
        part.firstRow = starts[first];
        part.lastRow = end < starts.size() ? starts[end] - 1 : pages.lastRow();
        const QRegularExpression area(u"'"_s + QRegularExpression::escape(part.name) +
                                      u"'!\\$A\\$1:\\$[A-Z]+\\$(\\d+)<"_s);
        part.printedRows = area.match(workbook).captured(1).toInt();
        parts.push_back(part);
    }
    return parts;
}

} // namespace

class TestXlsxRoundTrip : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void readsBackValuesAndMerges()
    {
        QTemporaryDir dir;
        Workbook book;
        buildSample(*book.sheet(1), photo(dir));
        const std::string path = dir.filePath(QStringLiteral("样本.xlsx")).toStdString();
        std::string error;
        QVERIFY2(saveXlsx(book, path, &error), error.c_str());

        const auto read = readWorkbook(path, &error);
        QVERIFY2(read, error.c_str());
        const Sheet& s = *read->sheet(1);
        QCOMPARE(s.text(1, 1), std::string_view("王氏宗谱"));
        QCOMPARE(s.text(1, 2), std::string_view());
        QCOMPARE(s.text(2, 1), std::string_view("始祖"));
        QCOMPARE(s.text(2, 2), std::string_view("长长的一段生平事迹"));
        QCOMPARE(s.text(3, 4), std::string_view("12"));
        auto merges = s.mergedAreas();
        std::sort(merges.begin(), merges.end(),
                  [](const CellRange& a, const CellRange& b) { return a.firstRow < b.firstRow; });
        QCOMPARE(merges.size(), std::size_t(2));
        QCOMPARE(merges[0], at("A1:D1"));
        QCOMPARE(merges[1], at("A2:A5"));
    }

    void writesFormatsGeometryAndPageSetUp()
    {
        QTemporaryDir dir;
        Workbook book;
        buildSample(*book.sheet(1), photo(dir));
        const QString path = dir.filePath(QStringLiteral("样本.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));
        const QByteArray sheet = zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        const QByteArray styles = zipEntry(path, QStringLiteral("xl/styles.xml"));
        QVERIFY(!sheet.isEmpty() && !styles.isEmpty());

        QVERIFY(styles.contains("textRotation=\"255\""));
        QVERIFY(styles.contains("shrinkToFit=\"1\""));
        QVERIFY(styles.contains("wrapText=\"1\""));
        QVERIFY(styles.contains("<name val=\"华文中宋\"/>"));
        QVERIFY(styles.contains("<name val=\"宋体\"/>"));
        // Chinese faces carry the GB2312 charset (not libxlsxwriter's own Calibri).
        QCOMPARE(styles.count("<charset val=\"134\"/>"), styles.count("<font>") - 1);
        QVERIFY(
            styles.contains("<name val=\"华文中宋\"/><family val=\"2\"/><charset val=\"134\"/>"));
        QVERIFY(styles.contains("style=\"double\""));
        QVERIFY(styles.contains("<color rgb=\"FFFF0000\"/>"));
        QVERIFY(sheet.contains("<sheetProtection"));
        QVERIFY(sheet.contains("paperSize=\"9\""));
        QVERIFY(sheet.contains("orientation=\"landscape\""));
        QVERIFY(sheet.contains("<brk id=\"3\""));
        QVERIFY(sheet.contains("defaultRowHeight=\"14.25\""));
        QVERIFY(sheet.contains("ht=\"150\" customHeight=\"1\""));
        QVERIFY(sheet.contains("left=\"0.5555"));
        // 3.25 characters = 31 pixels, 0.5 = 7 pixels, default 8.38 = 72 pixels, in the
        // file's own unit (a 7-pixel digit plus padding).
        QVERIFY(sheet.contains("<col min=\"1\" max=\"1\" width=\"4.42578125\""));
        QVERIFY(sheet.contains("<col min=\"2\" max=\"2\" width=\"1\""));
        QVERIFY(sheet.contains("<col min=\"3\" max=\"4\" width=\"10.28515625\""));
        QVERIFY(!zipEntry(path, QStringLiteral("xl/media/image1.jpeg")).isEmpty());
    }

    // A line between two cells is written on both, so that a page ending on
    // either side prints it, at manual breaks and automatic ones alike.
    void sharedLinesAreWrittenOnBothNeighbours_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("style");
        QTest::newRow("grid, above a manual break") << "B3/bottom"
                                                    << "thin";
        QTest::newRow("grid, below a manual break") << "B4/top"
                                                    << "thin";
        QTest::newRow("grid, left of an inner line") << "A2/right"
                                                     << "thin";
        QTest::newRow("grid, right of an inner line") << "B2/left"
                                                      << "thin";
        QTest::newRow("frame, last row") << "B6/bottom"
                                         << "double";
        QTest::newRow("frame, right column") << "C2/right"
                                             << "double";
        QTest::newRow("frame on the grid's lines") << "C3/bottom"
                                                   << "thin";
        QTest::newRow("top edge, cell above never written") << "F9/bottom"
                                                            << "thin";
        QTest::newRow("left edge, cell left never written") << "E12/right"
                                                            << "thin";
        QTest::newRow("merged area, cell below") << "G5/top"
                                                 << "double";
        QTest::newRow("merged area, bottom row") << "H4/bottom"
                                                 << "double";
        QTest::newRow("merged area, inner line dropped") << "G2/bottom"
                                                         << "";
        QTest::newRow("recoloured line") << "A5/bottom"
                                         << "thin";
    }
    void sharedLinesAreWrittenOnBothNeighbours()
    {
        QFETCH(QString, side);
        QFETCH(QString, style);
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        s.setAllLines(at("A1:C6"), LineStyle::Thin);
        s.setOutline(at("A1:C6"), LineStyle::Double);
        s.pageSetup().rowBreaks = {4};
        s.setLineColor(at("A6"), 0xFF0000);
        s.setEdgeLine(at("F10:G10"), Sheet::Edge::Top, LineStyle::Thin);
        s.setEdgeLine(at("F12"), Sheet::Edge::Left, LineStyle::Thin);
        s.merge(at("G2:H4"));
        s.setValue(at("G2:H4"), "合");
        s.setOutline(at("G2:H4"), LineStyle::Double);
        const QString path = dir.filePath(QStringLiteral("lines.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));
        QCOMPARE(cellBorders(path).value(side), style);
    }

    // Lines of a page merged and formatted as a whole, their other cells
    // then sharing the top-left's format, are saved as when every cell was
    // formatted on its own: the cells under the frame keep the line's font.
    void mergedLinesFormattedAsAWholeAreWrittenCellByCell()
    {
        QTemporaryDir dir;
        auto build = [](Sheet& s, bool whole) {
            FormatPatch body = fontPatch(s, "楷体", 17);
            body.setShrink = true;
            for (int row = 2; row <= 5; ++row) {
                const CellRange line =
                    row % 2 ? CellRange{row, 2, row, 16} : CellRange{row, 1, row, 15};
                const std::string text = "趙公第" + std::to_string(row) + "行";
                s.merge(line);
                if (whole) {
                    s.writeCells(line, text, body, LineStyle::None);
                    continue;
                }
                s.setValue(line, text);
                for (int column = line.firstColumn; column <= line.lastColumn; ++column)
                    s.applyFormat({row, column, row, column}, body);
            }
            s.setOutline(at("A1:P5"), LineStyle::Double);
        };
        Workbook shared, single;
        build(*shared.sheet(1), true);
        build(*single.sheet(1), false);
        QVERIFY(shared.sheet(1)->grid().size() < single.sheet(1)->grid().size());
        QCOMPARE(shared.sheet(1)->cellCount(), single.sheet(1)->cellCount());
        const QString a = dir.filePath(QStringLiteral("shared.xlsx"));
        const QString b = dir.filePath(QStringLiteral("single.xlsx"));
        QVERIFY(saveXlsx(shared, a.toStdString()));
        QVERIFY(saveXlsx(single, b.toStdString()));
        for (const QString& member : {u"xl/worksheets/sheet1.xml"_s, u"xl/styles.xml"_s}) {
            const QByteArray written = zipEntry(a, member);
            QVERIFY(!written.isEmpty());
            QCOMPARE(written, zipEntry(b, member));
        }
        QCOMPARE(cellBorders(a).value(u"H5/bottom"_s), u"double"_s); // under the frame
        QCOMPARE(cellBorders(a).value(u"P3/right"_s), u"double"_s);
    }

    // The cells of a merged area without an entry of their own that carry a
    // neighbour's line are written with the format the model reads for them:
    // the top-left's where the area was formatted as a whole, the default
    // where only its top-left was; in areas of one row and of several.
    void mergedCellsWithoutEntriesKeepTheFormatTheyRead()
    {
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        const FormatPatch body = fontPatch(s, "楷体", 17);
        const std::vector<CellRange> wholes = {at("B2:E2"), at("B6:C8")};
        const std::vector<CellRange> corners = {at("B4:E4"), at("E6:F8")};
        for (const CellRange& area : wholes) {
            s.merge(area);
            s.writeCells(area, "百忍堂記", body, LineStyle::None);
        }
        for (const CellRange& area : corners) {
            s.merge(area);
            s.setValue(area, "張公藝傳");
            s.applyFormat({area.firstRow, area.firstColumn, area.firstRow, area.firstColumn}, body);
        }
        // Lines under and right of every area, kept by the neighbours' entries.
        for (const CellRange& area : {wholes[0], wholes[1], corners[0], corners[1]}) {
            s.setEdgeLine({area.lastRow + 1, area.firstColumn, area.lastRow + 1, area.lastColumn},
                          Sheet::Edge::Top, LineStyle::Thin);
            s.setEdgeLine({area.firstRow, area.lastColumn + 1, area.lastRow, area.lastColumn + 1},
                          Sheet::Edge::Left, LineStyle::Thin);
        }
        const QString path = dir.filePath(QStringLiteral("areas.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));
        for (const auto& [areas, size] : {std::pair{wholes, 17.0}, std::pair{corners, 12.0}}) {
            for (const CellRange& area : areas) {
                int free = 0;
                for (int row = area.firstRow; row <= area.lastRow; ++row)
                    for (int column = area.firstColumn; column <= area.lastColumn; ++column) {
                        if ((row != area.lastRow && column != area.lastColumn) ||
                            s.entry(row, column))
                            continue;
                        ++free;
                        const QString ref = QString::fromStdString(
                            rangeName({row, column, row, column}));
                        QCOMPARE(s.format(row, column).fontSize > 0 ? s.format(row, column).fontSize
                                                                    : 12.0,
                                 size);
                        QCOMPARE(cellFontSize(path, ref), size);
                    }
                QVERIFY(free > 1);
            }
        }
    }

    // A phone photo tagged "turn a quarter clockwise" is stored, written and
    // painted upright: red, its top, on the right.
    void photoWithOrientationIsShownAndWrittenUpright()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("竖.jpg"));
        QVERIFY(writeTurnedPhoto(file));
        Workbook book;
        Sheet& s = *book.sheet(1);
        s.pageSetup().leftMargin = s.pageSetup().topMargin = 36;
        QVERIFY(s.insertPicture(file.toStdString(), 0, 0, 60, 40));
        const Picture& p = s.pictures().front();
        QCOMPARE(QSize(p.pixelWidth, p.pixelHeight), QSize(60, 40));

        const QString path = dir.filePath(QStringLiteral("照片.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));
        QBuffer media;
        media.setData(zipEntry(path, QStringLiteral("xl/media/image1.jpeg")));
        QImageReader reader(&media);
        reader.setAutoTransform(false); // as a viewer that ignores the tag sees it
        const QImage written = reader.read();
        QCOMPARE(written.size(), QSize(60, 40));
        QVERIFY(bluish(written.pixelColor(10, 20)));
        QVERIFY(reddish(written.pixelColor(50, 20)));

        const QImage page = renderPage(s, 0, 72);
        QVERIFY(bluish(page.pixelColor(36 + 10, 36 + 20)));
        QVERIFY(reddish(page.pixelColor(36 + 50, 36 + 20)));
    }

    // A photo is stored with at most 300 pixels per inch of its printed size
    // (a biography photo page prints 445 x 685 points): a larger one is
    // decoded at that size, whatever its own size (a 48 MP photo included,
    // beyond the decoder's default memory limit), and encoded once, upright;
    // a smaller one keeps its bytes. It is written and painted upright.
    void storedPhotoIsBoundedByItsPrintedSize_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSizeF>("printed");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QString>("storedFormat");
        QTest::addColumn<bool>("kept");
        QTest::newRow("small photo keeps its bytes")
            << QSize(40, 60) << 0 << u"jpeg"_s << QSizeF(30, 45) << QSize(40, 60) << u"jpeg"_s
            << true;
        QTest::newRow("12 MP photo") << QSize(4000, 3000) << 0 << u"jpeg"_s << QSizeF(445, 685)
                                     << QSize(1855, 2855) << u"jpeg"_s << false;
        QTest::newRow("48 MP photo tagged a quarter turn")
            << QSize(8000, 6000) << 6 << u"jpeg"_s << QSizeF(445, 685) << QSize(1855, 2855)
            << u"jpeg"_s << false;
        QTest::newRow("transparent picture stays PNG")
            << QSize(3000, 2000) << 0 << u"png"_s << QSizeF(100, 50) << QSize(417, 209) << u"png"_s
            << false;
    }
    void storedPhotoIsBoundedByItsPrintedSize()
    {
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(QString, format);
        QFETCH(QSizeF, printed);
        QFETCH(QSize, expected);
        QFETCH(QString, storedFormat);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"照片.jpg"_s);
        const QByteArray bytes = cameraPhoto(stored, orientation, format);
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        }
        Workbook book;
        Sheet& s = *book.sheet(1);
        s.pageSetup().leftMargin = s.pageSetup().topMargin = 36;
        QVERIFY(s.insertPicture(file.toStdString(), 0, 0, printed.width(), printed.height()));
        const Picture& p = s.pictures().front();
        QCOMPARE(QSize(p.pixelWidth, p.pixelHeight), expected);
        QVERIFY(p.pixelWidth <= std::ceil(printed.width() / 72 * 300));
        QVERIFY(p.pixelHeight <= std::ceil(printed.height() / 72 * 300));
        QCOMPARE(p.isJpeg, storedFormat == u"jpeg");
        QCOMPARE(QByteArray::fromStdString(p.data) == bytes, kept);

        // Upright: a photo turned a quarter shows its stored left half (red) on top.
        const QImage image = QImage::fromData(QByteArray::fromStdString(p.data));
        QCOMPARE(image.size(), expected);
        const QPointF first = orientation ? QPointF(0.5, 0.25) : QPointF(0.25, 0.5);
        const QPointF second = orientation ? QPointF(0.5, 0.75) : QPointF(0.75, 0.5);
        auto at = [](const QImage& i, QPointF f, QPointF origin, QSizeF size) {
            return i.pixelColor(int(origin.x() + f.x() * size.width()),
                                int(origin.y() + f.y() * size.height()));
        };
        QVERIFY(reddish(at(image, first, {}, image.size())));
        QVERIFY(bluish(at(image, second, {}, image.size())));

        const QString path = dir.filePath(u"照片.xlsx"_s);
        QVERIFY(saveXlsx(book, path.toStdString()));
        QCOMPARE(zipEntry(path, u"xl/media/image1."_s + storedFormat),
                 QByteArray::fromStdString(p.data));
        const QImage page = renderPage(s, 0, 72);
        QVERIFY(reddish(at(page, first, {36, 36}, printed)));
        QVERIFY(bluish(at(page, second, {36, 36}, printed)));
    }

    // A JPEG that needs no turn goes into the file byte for byte, sized by
    // the dots per inch it declares (72 here) to the points asked for.
    void originalJpegBytesAreKept()
    {
        QTemporaryDir dir;
        QImage image = redOverBlue();
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        const QString file = dir.filePath(QStringLiteral("原.jpg"));
        QVERIFY(image.save(file, "JPEG", 80));
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray original = in.readAll();
        Workbook book;
        QVERIFY(book.sheet(1)->insertPicture(file.toStdString(), 0, 0, 30, 45));
        QCOMPARE(book.sheet(1)->pictures().front().dpiX, 72.0);
        const QString path = dir.filePath(QStringLiteral("原.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));
        QCOMPARE(zipEntry(path, QStringLiteral("xl/media/image1.jpeg")), original);
        const QByteArray drawing = zipEntry(path, QStringLiteral("xl/drawings/drawing1.xml"));
        QVERIFY2(drawing.contains("<a:ext cx=\"381000\" cy=\"571500\"/>"), drawing.constData());
    }

    // A picture below row 1,048,576 goes into the worksheet that holds its
    // page, at its row there.
    void pictureBelowAWorksheetsLastRowGoesIntoItsPart()
    {
        QTemporaryDir dir;
        const QString picture = photo(dir);
        Workbook book;
        Sheet& s = *book.sheet(1);
        s.setValue(at("A1"), "甲");
        QVERIFY(s.insertPicture(picture.toStdString(), 10, s.rowTop(kMaxRows) + 3, 30, 45));
        QVERIFY(s.insertPicture(picture.toStdString(), 10, s.rowTop(kMaxRows + 1) + 500, 30, 45));
        QCOMPARE(s.pictures().back().anchorRow, kMaxRows + 36);
        const QString path = dir.filePath(QStringLiteral("底.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));

        const std::vector<WorksheetRows> parts = worksheetRows(path, Pagination(s));
        QVERIFY(parts.size() > 1);
        int placed = 0;
        for (std::size_t n = 0; n < parts.size(); ++n) {
            QByteArray rows; // the pictures' rows in this worksheet, as written
            for (const Picture& p : s.pictures())
                if (p.anchorRow >= parts[n].firstRow && p.anchorRow <= parts[n].lastRow)
                    rows += "<xdr:row>" + QByteArray::number(p.anchorRow - parts[n].firstRow) +
                            "</xdr:row>";
            const QByteArray rels =
                zipEntry(path, QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(n + 1));
            static const QRegularExpression target(u"drawings/(drawing\\d+)\\.xml"_s);
            const auto found = target.match(QString::fromUtf8(rels));
            QCOMPARE(found.hasMatch(), !rows.isEmpty());
            if (rows.isEmpty())
                continue;
            const QByteArray drawing =
                zipEntry(path, QStringLiteral("xl/drawings/%1.xml").arg(found.captured(1)));
            QByteArray written;
            static const QRegularExpression from(u"<xdr:from>.*?(<xdr:row>\\d+</xdr:row>)"_s,
                                                 QRegularExpression::DotMatchesEverythingOption);
            for (auto it = from.globalMatch(QString::fromUtf8(drawing)); it.hasNext();)
                written += it.next().captured(1).toUtf8();
            QCOMPARE(written, rows);
            for (const DrawingAnchor& a : drawingAnchors(drawing))
                QCOMPARE(a.kind, u"oneCellAnchor"_s);
            placed += int(drawing.count("<xdr:from>"));
        }
        QCOMPARE(placed, 2);
    }

    // A workbook of a million cells and more is written row by row; a picture
    // below row 1,048,576 over rows of their own height still lies over those
    // rows, as it does on the sheet.
    void pictureBelowAWorksheetsLastRowSpansItsRowsInALargeWorkbook()
    {
        QTemporaryDir dir;
        const QString picture = photo(dir);
        Workbook book;
        Sheet& s = *book.sheet(1);
        // A million formatted blanks in rows of a fixed height: counted, not written.
        FormatPatch bold;
        bold.setBold = true;
        s.applyFormat({1, 1, 100000, 10}, bold);
        s.setRowHeight(1, 100000, 21);
        const int first = kMaxRows + 50;
        s.setRowHeight(first, first + 10, 30); // 40 pixels
        QVERIFY(s.insertPicture(picture.toStdString(), 10, s.rowTop(first) + 3, 30, 100));
        const Picture& p = s.pictures().front();
        QCOMPARE(p.anchorRow, first);
        const int spanned = s.rowAt(s.pictureTop(p) + p.height) - first;
        QCOMPARE(spanned, 3);
        const QString path = dir.filePath(QStringLiteral("长卷照片.xlsx"));
        std::string error;
        QVERIFY2(saveXlsx(book, path.toStdString(), &error), error.c_str());

        const std::vector<WorksheetRows> parts = worksheetRows(path, Pagination(s));
        const auto part = std::find_if(parts.begin(), parts.end(), [&](const WorksheetRows& w) {
            return first >= w.firstRow && first <= w.lastRow;
        });
        QVERIFY(part != parts.end());
        // Anchored at its row by its top-left corner, with its depth: over its
        // rows as written, whatever height the stream gave the others.
        const QByteArray drawing = zipEntry(path, QStringLiteral("xl/drawings/drawing1.xml"));
        const QList<DrawingAnchor> anchors = drawingAnchors(drawing);
        QCOMPARE(anchors.size(), 1);
        QCOMPARE(anchors[0].kind, u"oneCellAnchor"_s);
        QCOMPARE(anchors[0].row, first - part->firstRow);
        QCOMPARE(anchors[0].rowOffset, qint64(3 * 12700));
        QCOMPARE(anchors[0].height, qint64(100 * 12700));
        const QByteArray sheet = zipEntry(
            path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(part - parts.begin() + 1));
        for (int row = first; row <= first + spanned; ++row)
            QVERIFY(sheet.contains(
                QStringLiteral("<row r=\"%1\" ").arg(row - part->firstRow + 1).toUtf8() +
                "ht=\"30\""));
    }

    void pageFramesCloseAtManualBreaksAndThePrintAreaIsWritten()
    {
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        // Two framed pages, the second starting at row 4; B3 is never written.
        s.setValue(at("A1"), "甲");
        s.setOutline(at("A1:C3"), LineStyle::Double);
        s.setOutline(at("A4:C6"), LineStyle::Double);
        s.pageSetup().rowBreaks = {4};
        s.pageSetup().fitToPageWidth = true;
        const QString path = dir.filePath(QStringLiteral("页.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));
        const QByteArray sheet = zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.contains("<c r=\"B3\" s="));
        QVERIFY(sheet.contains("<brk id=\"3\""));
        QVERIFY(!sheet.contains("fitToPage"));
        const QByteArray workbook = zipEntry(path, QStringLiteral("xl/workbook.xml"));
        QVERIFY2(workbook.contains("_xlnm.Print_Area") &&
                     workbook.contains("Sheet1!$A$1:$C$6"),
                 workbook.constData());
    }

    void formatsAreSharedByManyCells()
    {
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        FormatPatch bold;
        bold.setBold = true;
        for (int row = 1; row <= 3000; ++row) {
            const CellRange r{row, 1, row, 3};
            s.setValue(r, std::to_string(row));
            s.applyFormat(r, fontPatch(s, row % 2 ? "楷体" : "黑体", 12));
            if (row % 3 == 0)
                s.applyFormat(r, bold);
            s.setAllLines(r, LineStyle::Thin);
        }
        const QString path = dir.filePath(QStringLiteral("many.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));
        const QByteArray styles = zipEntry(path, QStringLiteral("xl/styles.xml"));
        const auto match = QRegularExpression(QStringLiteral("<cellXfs count=\"(\\d+)\""))
                               .match(QString::fromUtf8(styles));
        QVERIFY(match.hasMatch());
        QVERIFY2(match.captured(1).toInt() <= 20, qPrintable(match.captured(1)));
    }

    void overlongTextIsCutToExcelsLimit()
    {
        QTemporaryDir dir;
        Workbook book;
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += "谱"; // 40,000 characters
        text += text;
        book.sheet(1)->setValue(at("A1"), text);
        book.sheet(1)->setValue(at("A2"), "后");
        const std::string path = dir.filePath(QStringLiteral("long.xlsx")).toStdString();
        std::string error;
        QVERIFY2(saveXlsx(book, path, &error), error.c_str());
        const auto read = readWorkbook(path);
        QVERIFY(read);
        QCOMPARE(QString::fromStdString(std::string(read->sheet(1)->text(1, 1))).size(), 32767);
        QCOMPARE(read->sheet(1)->text(2, 1), std::string_view("后"));
    }

    void replacesAnOlderFileAndFailsCleanly()
    {
        QTemporaryDir dir;
        Workbook book;
        book.sheet(1)->setValue(at("A1"), "新");
        const QString path = dir.filePath(QStringLiteral("out.xlsx"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older");
        }
        QVERIFY(saveXlsx(book, path.toStdString()));
        const auto read = readWorkbook(path.toStdString());
        QVERIFY(read);
        QCOMPARE(read->sheet(1)->text(1, 1), std::string_view("新"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        std::string error;
        QVERIFY(!saveXlsx(book, dir.filePath(QStringLiteral("无/out.xlsx")).toStdString(), &error));
        QVERIFY(!error.empty());
    }

    // A sheet printed to the paper's width is printed at a fixed scale at
    // which its columns fit also where they come out 7 % wider; it is never
    // fitted, which would drop its manual breaks in Excel.
    // Stacked, wrapped text that flows into further columns is written as the
    // same grid of characters in horizontal lines, which every spreadsheet
    // program draws alike; text that fits one column, or whose lines would
    // not fit across, stays stacked.
    void stackedTextInSeveralColumnsIsWrittenAsLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("height"); // points
        QTest::addColumn<double>("width");  // characters, each of the two merged columns
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("written");
        // 14 pt at 1.1875 em: a pitch of 16.625 pt, 2 characters in 42 pt, 1 in 24 pt.
        QTest::newRow("two columns") << u"明才长子"_s << 42.0 << 3.0 << true << u"明长\n才子"_s;
        QTest::newRow("one character a column") << u"廿三"_s << 24.0 << 3.0 << true << u"廿三"_s;
        QTest::newRow("short last column")
            << u"明才子"_s << 42.0 << 3.0 << true << u"明子\n才\u3000"_s;
        QTest::newRow("fits one column") << u"长子"_s << 42.0 << 3.0 << true << QString();
        QTest::newRow("not wrapped") << u"明才长子"_s << 42.0 << 3.0 << false << QString();
        QTest::newRow("too narrow across") << u"明才长子子孙"_s << 42.0 << 1.0 << true << QString();
    }
    void stackedTextInSeveralColumnsIsWrittenAsLines()
    {
        QFETCH(QString, text);
        QFETCH(double, height);
        QFETCH(double, width);
        QFETCH(bool, wrap);
        QFETCH(QString, written);
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        s.setColumnWidth(1, 2, width);
        s.setRowHeight(1, 1, height);
        s.merge(at("A1:B1"));
        s.setValue(at("A1:B1"), text.toStdString());
        FormatPatch f = fontPatch(s, "宋体", 14);
        f.setStacked = true;
        f.setWrap = wrap;
        f.setVertical = true;
        f.vertical = VAlign::Center;
        s.applyFormat(at("A1:B1"), f);
        const QString path = dir.filePath(QStringLiteral("竖排.xlsx"));
        std::string error;
        QVERIFY2(saveXlsx(book, path.toStdString(), &error), error.c_str());

        const auto read = readWorkbook(path.toStdString(), &error);
        QVERIFY2(read, error.c_str());
        const bool across = !written.isEmpty();
        QCOMPARE(QString::fromStdString(std::string(read->sheet(1)->text(1, 1))),
                 across ? written : text);
        const QHash<QString, QString> alignment = cellAlignment(path, QStringLiteral("A1"));
        QCOMPARE(alignment.value(QStringLiteral("textRotation")),
                 across ? QString() : QStringLiteral("255"));
        QCOMPARE(alignment.value(QStringLiteral("wrapText")), wrap ? u"1"_s : QString());
        QCOMPARE(alignment.value(QStringLiteral("horizontal")),
                 across ? u"center"_s : QString());
        QCOMPARE(alignment.value(QStringLiteral("vertical")), u"center"_s);
    }

    // Stacked text holding a character beyond U+FFFF, which LibreOffice
    // splits into two boxes when stacked, is written one character a line
    // without rotation; where it would shrink, the font size is made small
    // enough for the lines, as the painter shrinks the stack.
    void stackedTextBeyondTheBmpIsWrittenOneCharacterALine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shrink");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("written");
        QTest::addColumn<double>("size");
        // 14 pt at 1.1875 em: 10 lines need 166.25 pt of the 98 pt in the row.
        QTest::newRow("name") << u"光𨿸"_s << false << false << u"光\n𨿸"_s << 14.0;
        QTest::newRow("line breaks left out") << u"光\r\n𨿸"_s << false << false << u"光\n𨿸"_s << 14.0;
        QTest::newRow("fits, shrink on") << u"光𨿸"_s << true << false << u"光\n𨿸"_s << 14.0;
        QTest::newRow("shrunk") << u"𨿸德德德德德德德德德"_s << true << false
                                << u"𨿸\n德\n德\n德\n德\n德\n德\n德\n德\n德"_s << 8.0;
        QTest::newRow("wrapped in one column") << u"光𨿸"_s << false << true << u"光\n𨿸"_s << 14.0;
        QTest::newRow("plane 0 stays stacked") << u"光明"_s << true << false << QString() << 14.0;
    }
    void stackedTextBeyondTheBmpIsWrittenOneCharacterALine()
    {
        QFETCH(QString, text);
        QFETCH(bool, shrink);
        QFETCH(bool, wrap);
        QFETCH(QString, written);
        QFETCH(double, size);
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        s.setColumnWidth(1, 2, 3.0);
        s.setRowHeight(1, 1, 100);
        s.merge(at("A1:B1"));
        s.setValue(at("A1:B1"), text.toStdString());
        FormatPatch f = fontPatch(s, "宋体", 14);
        f.setStacked = true;
        f.setShrink = shrink;
        f.setWrap = wrap;
        f.setVertical = true;
        f.vertical = VAlign::Center;
        s.applyFormat(at("A1:B1"), f);
        const QString path = dir.filePath(QStringLiteral("竖排.xlsx"));
        std::string error;
        QVERIFY2(saveXlsx(book, path.toStdString(), &error), error.c_str());

        const auto read = readWorkbook(path.toStdString(), &error);
        QVERIFY2(read, error.c_str());
        const bool across = !written.isEmpty();
        QCOMPARE(QString::fromStdString(std::string(read->sheet(1)->text(1, 1))),
                 across ? written : text);
        QCOMPARE(cellFontSize(path, QStringLiteral("A1")), size);
        const QHash<QString, QString> alignment = cellAlignment(path, QStringLiteral("A1"));
        QCOMPARE(alignment.value(QStringLiteral("textRotation")),
                 across ? QString() : QStringLiteral("255"));
        // Excel breaks lines only in wrapped text.
        QCOMPARE(alignment.value(QStringLiteral("wrapText")), across || wrap ? u"1"_s : QString());
        QCOMPARE(alignment.value(QStringLiteral("horizontal")), across ? u"center"_s : QString());
    }

    // Other programs do not shrink stacked text (LibreOffice cuts it): a
    // shrink-to-fit stack that does not fit is written at the size the
    // painter draws it, in whole half points, small enough for its lines
    // (1.1875 em apart in 2 pt less than the cell's height) and its widest
    // character (in the width less 1.5 pt each side).
    void stackedShrinkTextIsWrittenAtTheSizeItIsDrawn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width"); // characters, of each of two columns
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<double>("written");
        // A page label beside a biography page: 9 x 1.1875 x 18 = 192.4 pt in 136.
        QTest::newRow("nine-character label")
            << u"第一千一百一十一页"_s << 2.0 << 138.0 << 18.0 << false << 12.5;
        QTest::newRow("label that fits") << u"第一页"_s << 2.0 << 138.0 << 18.0 << false << 18.0;
        // A chart's name box 10.5 pt wide, 40 high: the height binds.
        QTest::newRow("six-character name")
            << u"欧阳司马德华"_s << 0.54 << 40.0 << 11.0 << false << 5.0;
        // Two characters: the width (7.5 pt) binds.
        QTest::newRow("narrow box") << u"德华"_s << 0.54 << 40.0 << 11.0 << false << 7.5;
        QTest::newRow("line breaks left out")
            << u"第一千\r\n一百一十一页"_s << 2.0 << 138.0 << 18.0 << false << 12.5;
        // Wrapped text does not shrink, as in Excel.
        QTest::newRow("wrapped") << u"第一千一百一十一页"_s << 2.0 << 138.0 << 18.0 << true << 18.0;
    }
    void stackedShrinkTextIsWrittenAtTheSizeItIsDrawn()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, size);
        QFETCH(bool, wrap);
        QFETCH(double, written);
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        s.setColumnWidth(1, 2, width);
        s.setRowHeight(1, 1, height);
        s.merge(at("A1:B1"));
        s.setValue(at("A1:B1"), text.toStdString());
        FormatPatch f = fontPatch(s, "华文中宋", size);
        f.setStacked = true;
        f.setShrink = true;
        f.setWrap = wrap;
        s.applyFormat(at("A1:B1"), f);
        const QString path = dir.filePath(QStringLiteral("竖排.xlsx"));
        std::string error;
        QVERIFY2(saveXlsx(book, path.toStdString(), &error), error.c_str());
        QCOMPARE(cellFontSize(path, QStringLiteral("A1")), written);
        QCOMPARE(cellAlignment(path, QStringLiteral("A1")).value(QStringLiteral("textRotation")),
                 u"255"_s);
        if (!wrap) {
            QString chars = text;
            chars.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            QVERIFY(chars.size() * written * 14.25 / 12 <= height - 2);
            QVERIFY(written <= 2 * s.columnWidthPoints(1) - 3);
        }
    }

    // A line that shrinks goes into the workbook at the size the preview
    // draws it: whole points (Qt sets faces in whole pixels, a point each in
    // the painter), the largest at which it fits, measured with the face
    // that draws it (宋体: AR PL UMing, digits half an em wide). A line that
    // fits keeps its size.
    void shrunkLineIsWrittenAtTheSizeItIsDrawn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("merged"); // over two columns
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("written");
        // Chart cells of 63.75 pt, 60.75 pt inside the padding.
        QTest::newRow("member that fits (5 em)") << u"├24张欧阳"_s << false << 12.0 << 12.0;
        // 8 em: 7.59 pt would be drawn at 8 and cut.
        QTest::newRow("six-character name") << u"└24官德远司葛子"_s << false << 12.0 << 7.0;
        QTest::newRow("nine-character name") << u"└24东光欧官德远司葛子"_s << false << 12.0 << 5.0;
        QTest::newRow("ten characters, three-digit generation")
            << u"┯121欧阳司马上官德华远光"_s << false << 12.0 << 4.0;
        QTest::newRow("line breaks left out") << u"└24官德\r\n远司葛子"_s << false << 12.0 << 7.0;
        // 12 characters at 18 pt in 124.5 pt.
        QTest::newRow("merged area") << u"湖南长沙张氏宗谱世系瓜瓞"_s << true << 18.0 << 10.0;
    }
    void shrunkLineIsWrittenAtTheSizeItIsDrawn()
    {
        QFETCH(QString, text);
        QFETCH(bool, merged);
        QFETCH(double, size);
        QFETCH(double, written);
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        s.setColumnWidth(1, 2, 10);
        const CellRange cell = merged ? at("A1:B1") : at("A1");
        if (merged)
            s.merge(cell);
        s.setValue(cell, text.toStdString());
        FormatPatch f = fontPatch(s, "宋体", float(size));
        f.setShrink = true;
        s.applyFormat(cell, f);
        const QString path = dir.filePath(QStringLiteral("瓜瓞.xlsx"));
        std::string error;
        QVERIFY2(saveXlsx(book, path.toStdString(), &error), error.c_str());
        QCOMPARE(cellFontSize(path, QStringLiteral("A1")), written);
        QCOMPARE(cellAlignment(path, QStringLiteral("A1")).value(QStringLiteral("shrinkToFit")),
                 u"1"_s);
        const double room = (merged ? 2 : 1) * s.columnWidthPoints(1) - 3;
        QVERIFY(drawnLineWidth(text.toStdString(), "宋体", false, written) <= room);
        if (written < size)
            QVERIFY(drawnLineWidth(text.toStdString(), "宋体", false, written + 1) > room);
    }

    // A shrink-to-fit stack is painted at the size written into the file,
    // and at that size its characters stand inside the cell in the preview
    // and fit its height by LibreOffice's own pitch: the ascent plus descent
    // of the face it draws, as measured on its PDFs (Song 1.045-1.065, Kai
    // 1.094-1.109, Hei 1.156-1.199, Noto CJK 1.425-1.46, a face without
    // Chinese characters that of the Noto CJK face it falls back to). A stack
    // that fits keeps its size.
    void stackedShrinkTextIsPaintedAtTheWrittenSizeAndFitsEveryViewer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("font");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("libreOfficePitch"); // em
        QTest::addColumn<double>("written");          // 0: not pinned
        // Page labels beside a biography page (a cell 30 x 138 pt).
        const QString seven = u"第一千零一十页"_s, eight = u"第一千零一十一页"_s,
                      nine = u"第一千一百一十一页"_s;
        QTest::newRow("7 characters, Song") << seven << u"华文中宋"_s << 18.0 << 1.065 << 16.0;
        QTest::newRow("8 characters, Song") << eight << u"华文中宋"_s << 18.0 << 1.065 << 14.0;
        QTest::newRow("9 characters, Song") << nine << u"华文中宋"_s << 18.0 << 1.065 << 12.5;
        QTest::newRow("9 characters, Kai") << nine << u"楷体"_s << 16.0 << 1.109 << 12.5;
        QTest::newRow("9 characters, Hei") << nine << u"黑体"_s << 16.0 << 1.199 << 12.5;
        QTest::newRow("fits, Song") << u"第一百页"_s << u"华文中宋"_s << 18.0 << 1.065 << 18.0;
        // Names of faces: spaced by the face's own ascent plus descent.
        QTest::newRow("8 characters, Noto Sans CJK by name")
            << eight << u"Noto Sans CJK SC"_s << 18.0 << 1.46 << 11.5;
        QTest::newRow("9 characters, Noto Serif CJK by name")
            << nine << u"Noto Serif CJK SC"_s << 18.0 << 1.46 << 10.0;
        QTest::newRow("9 characters, UMing by name")
            << nine << u"AR PL UMing CN"_s << 18.0 << 1.065 << 0.0;
        QTest::newRow("fits, UMing by name")
            << u"第一百零一页"_s << u"AR PL UMing CN"_s << 18.0 << 1.065 << 18.0;
        QTest::newRow("8 characters, a face without Chinese")
            << eight << u"DejaVu Sans"_s << 16.0 << 1.46 << 11.5;
    }
    void stackedShrinkTextIsPaintedAtTheWrittenSizeAndFitsEveryViewer()
    {
        QFETCH(QString, text);
        QFETCH(QString, font);
        QFETCH(double, size);
        QFETCH(double, libreOfficePitch);
        QFETCH(double, written);
        if (!font.contains(QChar(u'体')) && !font.contains(QChar(u'宋')) &&
            !QFontDatabase::hasFamily(font))
            QSKIP("face not installed");
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        PageSetup& page = s.pageSetup();
        page.leftMargin = page.topMargin = 36;
        s.setColumnWidth(2, 2, 4.36);
        s.setRowHeight(2, 2, 138);
        s.setValue(at("B2"), text.toStdString());
        FormatPatch f = fontPatch(s, font.toUtf8().constData(), float(size));
        f.setBold = true;
        f.setHorizontal = true;
        f.horizontal = HAlign::Center;
        f.setVertical = true;
        f.vertical = VAlign::Center;
        f.setStacked = true;
        f.setShrink = true;
        s.applyFormat(at("B2"), f);
        const QString path = dir.filePath(u"标签.xlsx"_s);
        QVERIFY(saveXlsx(book, path.toStdString()));
        const double fileSize = cellFontSize(path, u"B2"_s);
        if (written > 0)
            QCOMPARE(fileSize, written);
        const auto painted = testsupport::paintedTexts(s, 0);
        QCOMPARE(qsizetype(painted.size()), text.size());
        const double top = 36 + s.rowTop(2), bottom = 36 + s.rowTop(3);
        for (const auto& t : painted) {
            QCOMPARE(t.size, fileSize);
            QVERIFY2(t.origin.y() - 0.88 * t.size >= top && t.origin.y() + 0.12 * t.size <= bottom,
                     qPrintable(t.text));
        }
        QVERIFY2(text.size() * fileSize * libreOfficePitch <= s.rowHeight(2) - 2,
                 qPrintable(QString::number(fileSize)));
    }

    // Text that runs on into empty columns right of the last used one is
    // printed: the print area takes those columns in, as far as the page
    // has room for them.
    void thePrintAreaTakesInTextRunningOnToTheRight_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("kind"); // 0 left, 1 wrapped, 2 right-aligned, 3 merged
        QTest::addColumn<QString>("area");
        // Columns of 30 pt; C1 starts at 60 pt; 17 characters of 12 pt end at 265.5 pt.
        QTest::newRow("runs on") << 17 << 0 << u"$A$1:$I$1"_s;
        QTest::newRow("wrapped") << 17 << 1 << u"$A$1:$C$1"_s;
        QTest::newRow("right-aligned") << 17 << 2 << u"$A$1:$C$1"_s;
        QTest::newRow("merged") << 17 << 3 << u"$A$1:$C$1"_s;
        // 495.28 pt between the margins, 462.9 pt for columns 7 % wider: 15 columns.
        QTest::newRow("past the page") << 60 << 0 << u"$A$1:$O$1"_s;
    }
    void thePrintAreaTakesInTextRunningOnToTheRight()
    {
        QFETCH(int, characters);
        QFETCH(int, kind);
        QFETCH(QString, area);
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        s.setColumnWidth(1, 40, 4.36);
        s.pageSetup().leftMargin = s.pageSetup().rightMargin = 50;
        const CellRange cell = kind == 3 ? at("B1:C1") : at("C1");
        if (kind == 3)
            s.merge(cell);
        s.setValue(cell, QString(characters, QChar(u'谱')).toStdString());
        FormatPatch f = fontPatch(s, "宋体", 12);
        f.setWrap = kind == 1;
        f.setHorizontal = kind == 2;
        f.horizontal = HAlign::Right;
        s.applyFormat(cell, f);
        const QString path = dir.filePath(QStringLiteral("长行.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));
        const QByteArray workbook = zipEntry(path, QStringLiteral("xl/workbook.xml"));
        QVERIFY2(workbook.contains((u"Sheet1!"_s + area).toUtf8()), workbook.constData());
    }

    void printsAtAFixedScaleNeverFitted_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<double>("width"); // characters, columns A to P
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("area");
        // 16 columns of 40 px = 480 pt on 495.28 pt of paper: 495.28 / (1.07 * 480).
        // In narrow columns, P1's text runs on into Q, which the print area takes in.
        QTest::newRow("wide, asked") << true << 4.36 << 96 << u"Sheet1!$A$1:$P$40"_s;
        QTest::newRow("wide, not asked") << false << 4.36 << 100 << u"Sheet1!$A$1:$P$40"_s;
        QTest::newRow("narrow, asked") << true << 3.0 << 100 << u"Sheet1!$A$1:$Q$40"_s;
    }
    void printsAtAFixedScaleNeverFitted()
    {
        QFETCH(bool, fit);
        QFETCH(double, width);
        QFETCH(int, scale);
        QFETCH(QString, area);
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        s.setColumnWidth(1, 16, width);
        s.setValue(at("A1:P1"), "世系");
        s.setValue(at("A40"), "二");
        s.pageSetup().leftMargin = s.pageSetup().rightMargin = 50;
        s.pageSetup().rowBreaks = {20};
        s.pageSetup().fitToPageWidth = fit;
        QCOMPARE(printScale(s), scale);
        const QString path = dir.filePath(QStringLiteral("宽.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));
        const QByteArray sheet = zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(!sheet.contains("fitToPage"));
        QVERIFY(sheet.contains("<brk id=\"19\""));
        QCOMPARE(sheet.contains(QStringLiteral("scale=\"%1\"").arg(scale).toUtf8()), scale != 100);
        QVERIFY(zipEntry(path, QStringLiteral("xl/workbook.xml")).contains(area.toUtf8()));
    }

    // A long sheet goes on in further worksheets at page starts, each within
    // 1,000 pages and, with pictures, within 150,000 pt; read back, every
    // page begins at a manual break or at the top of a worksheet, and every
    // picture lies in the worksheet of its page.
    void aLongSheetContinuesOnFurtherWorksheets_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("3,000 pages") << false
                                     << QStringList{QStringLiteral("1-1000页"), QStringLiteral("1001-2000页"), QStringLiteral("2001-3000页")};
        // 300 pt a page: 500 pages are 150,000 pt.
        QTest::newRow("3,000 pages with photos")
            << true
            << QStringList{QStringLiteral("1-500页"),     QStringLiteral("501-1000页"),  QStringLiteral("1001-1500页"),
                           QStringLiteral("1501-2000页"), QStringLiteral("2001-2500页"), QStringLiteral("2501-3000页")};
    }
    void aLongSheetContinuesOnFurtherWorksheets()
    {
        QFETCH(bool, pictures);
        QFETCH(QStringList, names);
        constexpr int kPages = 3000;
        QTemporaryDir dir;
        const QString picture = photo(dir);
        Workbook book;
        Sheet& s = *book.sheet(1);
        s.setColumnWidth(1, 3, 10);
        for (int page = 0; page < kPages; ++page) {
            const int top = page * 3 + 1;
            s.setRowHeight(top, top + 2, 75);
            s.setRowHeight(top + 1, top + 1, 150);
            const CellRange name{top, 1, top, 3};
            s.merge(name);
            s.setValue(name, "第" + std::to_string(page + 1) + "页");
            s.setOutline({top, 1, top + 2, 3}, LineStyle::Double);
            if (page > 0)
                s.pageSetup().rowBreaks.insert(top);
            // A picture in the page's middle row.
            if (pictures && page % 7 == 0)
                QVERIFY(s.insertPicture(picture.toStdString(), 10, s.rowTop(top + 1) + 5, 40,
                                        140));
        }
        s.protect("2195520");
        const QString path = dir.filePath(QStringLiteral("长.xlsx"));
        std::string error;
        QVERIFY2(saveXlsx(book, path.toStdString(), &error), error.c_str());

        const QByteArray workbook = zipEntry(path, QStringLiteral("xl/workbook.xml"));
        int page = 0;
        int pictureCount = 0;
        for (int n = 0; n < names.size(); ++n) {
            QVERIFY2(workbook.contains(("<sheet name=\"" + names[n].toUtf8() + "\"")),
                     workbook.constData());
            const QByteArray sheet =
                zipEntry(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n + 1));
            QVERIFY(sheet.contains("<sheetProtection"));
            // Every part is selected: printing the selected sheets prints
            // every page.
            QVERIFY2(sheet.contains("tabSelected=\"1\""), qPrintable(names[n]));
            // Rows of this worksheet's pages: the first page at row 1, then a
            // break before every further page.
            const int first = page;
            const int pagesHere = int(sheet.count("<brk id=")) + 1;
            for (int k = 1; k < pagesHere; ++k)
                QVERIFY(sheet.contains(QStringLiteral("<brk id=\"%1\"").arg(k * 3).toUtf8()));
            QVERIFY(workbook.contains(QStringLiteral("'%1'!$A$1:$C$%2")
                                          .arg(names[n])
                                          .arg(pagesHere * 3)
                                          .toUtf8()));
            page += pagesHere;
            if (pictures) {
                const QByteArray drawing =
                    zipEntry(path, QStringLiteral("xl/drawings/drawing%1.xml").arg(n + 1));
                const int here = int(drawing.count("<xdr:pic>"));
                pictureCount += here;
                // Pictures on pages first, first + 7, ... of this worksheet.
                const int expected = (page - 1) / 7 - (first == 0 ? -1 : (first - 1) / 7);
                QCOMPARE(here, expected);
                QVERIFY(!drawing.contains(
                    QStringLiteral("<xdr:row>%1</xdr:row>").arg(pagesHere * 3).toUtf8()));
            }
        }
        QCOMPARE(page, kPages);
        QCOMPARE(pictureCount, pictures ? (kPages + 6) / 7 : 0);
        const auto read = readWorkbook(path.toStdString());
        QVERIFY(read);
        // Page numbers are cell texts and go on from worksheet to worksheet.
        QCOMPARE(read->sheetCount(), int(names.size()));
        const std::string lastFirst = "第" + std::to_string(kPages - kPages / names.size() + 1) + "页";
        QCOMPARE(std::string(read->sheet(read->sheetCount())->text(1, 1)), lastFirst);
    }

    // Selected worksheets form a group in which one edit changes every one of
    // them: the parts of a long sheet are selected together only when every
    // sheet of the workbook is protected, else only the first is.
    void worksheetsAreGroupedOnlyWhenAllAreProtected_data()
    {
        QTest::addColumn<QList<int>>("pages");       // of each sheet
        QTest::addColumn<QList<bool>>("protection"); // of each sheet
        QTest::addColumn<QList<bool>>("selected");   // each worksheet written
        QTest::newRow("long, protected (a biography)")
            << QList<int>{1001} << QList<bool>{true} << QList<bool>{true, true};
        QTest::newRow("long, unprotected (a five-generation table)")
            << QList<int>{2001} << QList<bool>{false} << QList<bool>{true, false, false};
        QTest::newRow("short, unprotected")
            << QList<int>{3} << QList<bool>{false} << QList<bool>{true};
        QTest::newRow("long protected beside an unprotected sheet")
            << QList<int>{1001, 3} << QList<bool>{true, false} << QList<bool>{true, false, false};
        QTest::newRow("long unprotected after a protected sheet")
            << QList<int>{3, 1001} << QList<bool>{true, false} << QList<bool>{true, false, false};
        QTest::newRow("two protected sheets, the second long")
            << QList<int>{3, 1001} << QList<bool>{true, true} << QList<bool>{true, true, true};
    }
    void worksheetsAreGroupedOnlyWhenAllAreProtected()
    {
        QFETCH(QList<int>, pages);
        QFETCH(QList<bool>, protection);
        QFETCH(QList<bool>, selected);
        Workbook book;
        for (int n = 0; n < pages.size(); ++n) {
            Sheet& s = n == 0 ? *book.sheet(1) : book.addSheet("表" + std::to_string(n + 1));
            s.setColumnWidth(1, 2, 10);
            for (int page = 0; page < pages[n]; ++page) {
                const int top = page * 2 + 1;
                s.setValue({top, 1, top, 1}, "第" + std::to_string(page + 1) + "页");
                if (page > 0)
                    s.pageSetup().rowBreaks.insert(top);
            }
            if (protection[n])
                s.protect("2195520");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("组.xlsx"));
        std::string error;
        QVERIFY2(saveXlsx(book, path.toStdString(), &error), error.c_str());
        const auto read = readWorkbook(path.toStdString());
        QVERIFY(read);
        QCOMPARE(read->sheetCount(), int(selected.size()));
        QList<bool> found;
        for (int n = 1; n <= read->sheetCount(); ++n)
            found << zipEntry(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n))
                         .contains("tabSelected=\"1\"");
        QCOMPARE(found, selected);
    }

    // A sheet longer than a worksheet goes on in a further worksheet, cut at
    // the last page start within row 1,048,576 where no merged area runs
    // over it; read back, every page is there, numbered from each
    // worksheet's row 1.
    void aSheetPastAWorksheetsLastRowIsCutWithinIt_data()
    {
        QTest::addColumn<bool>("mergeOverTheCut");
        QTest::newRow("rows alone") << false;
        QTest::newRow("a merged area over the last start that fits") << true;
    }
    void aSheetPastAWorksheetsLastRowIsCutWithinIt()
    {
        QFETCH(bool, mergeOverTheCut);
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        const int lastRow = kMaxRows + 100;
        s.setValue({lastRow, 2, lastRow, 2}, "末");
        QCOMPARE(Pagination(s).lastRow(), lastRow);
        const std::vector<int> starts = Pagination(s).pageStartRows();
        const int count = int(starts.size());
        for (int page = 0; page < count; ++page)
            s.setValue({starts[std::size_t(page)], 1, starts[std::size_t(page)], 1},
                       "第" + std::to_string(page + 1) + "页");
        // The first `cut` pages fill rows up to 1,048,576 at most.
        int cut =
            int(std::upper_bound(starts.begin(), starts.end(), kMaxRows + 1) - starts.begin()) - 1;
        if (mergeOverTheCut) {
            const int at = starts[std::size_t(cut)];
            s.merge({at - 1, 2, at, 3});
            --cut;
        }
        const Pagination pages(s);
        QCOMPARE(pages.pageStartRows(), starts);
        const QString path = dir.filePath(QStringLiteral("长卷.xlsx"));
        std::string error;
        QVERIFY2(saveXlsx(book, path.toStdString(), &error), error.c_str());

        const std::vector<WorksheetRows> parts = worksheetRows(path, pages);
        QCOMPARE(int(parts.size()), 2);
        QCOMPARE(parts[0].name, QStringLiteral("1-%1页").arg(cut));
        QCOMPARE(parts[1].name, QStringLiteral("%1-%2页").arg(cut + 1).arg(count));
        for (const WorksheetRows& part : parts) {
            QCOMPARE(part.printedRows, part.lastRow - part.firstRow + 1);
            QVERIFY(part.printedRows <= kMaxRows);
        }
        const auto read = readWorkbook(path.toStdString(), &error);
        QVERIFY2(read, error.c_str());
        QCOMPARE(read->sheetCount(), 2);
        for (int page = 0; page < count; ++page) {
            const WorksheetRows& part = parts[page < cut ? 0 : 1];
            const int row = starts[std::size_t(page)] - part.firstRow + 1;
            QCOMPARE(std::string(read->sheet(page < cut ? 1 : 2)->text(row, 1)),
                     "第" + std::to_string(page + 1) + "页");
        }
        const Sheet& last = *read->sheet(2);
        QCOMPARE(std::string(last.text(lastRow - parts[1].firstRow + 1, 2)), std::string("末"));
        QCOMPARE(last.usedRange()->lastRow, lastRow - parts[1].firstRow + 1);
        if (mergeOverTheCut) {
            const int at = starts[std::size_t(cut + 1)] - parts[1].firstRow + 1;
            QCOMPARE(last.mergedAreas(), (std::vector<CellRange>{{at - 1, 2, at, 3}}));
        }
    }
};

QTEST_MAIN(TestXlsxRoundTrip)
#include "tst_xlsxroundtrip.moc"
