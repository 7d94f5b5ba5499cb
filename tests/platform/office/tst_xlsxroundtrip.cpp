#include "platform/office/WorkbookReader.h"
#include "platform/office/XlsxWriter.h"
#include "support/ZipEntry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace office;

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

    void pageFramesCloseAtManualBreaksAndFitThePaperWidth()
    {
        QTemporaryDir dir;
        Workbook book;
        Sheet& s = *book.sheet(1);
        // Two framed pages, the second starting at row 4; B3 is never written.
        s.setValue(at("A1"), "甲");
        s.setOutline(at("A1:C3"), LineStyle::Double);
        s.setOutline(at("A4:C6"), LineStyle::Double);
        s.pageSetup().rowBreaks = {4};
        const QString path = dir.filePath(QStringLiteral("页.xlsx"));
        QVERIFY(saveXlsx(book, path.toStdString()));
        const QByteArray sheet = zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.contains("<c r=\"B3\" s="));
        // Excel would not break there by itself, and fitting would make it
        // drop the manual break: not fitted.
        QVERIFY(!sheet.contains("fitToPage"));

        // Pages that are full at their breaks are fitted.
        for (int row = 1; row <= 6; ++row)
            s.setRowHeight(row, row, 300);
        s.pageSetup().rowBreaks = {3, 5};
        QVERIFY(saveXlsx(book, path.toStdString()));
        QVERIFY(zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")).contains("fitToPage"));

        // Columns wider than the paper are left to break across pages.
        s.setColumnWidth(1, 3, 40);
        QVERIFY(saveXlsx(book, path.toStdString()));
        QVERIFY(!zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")).contains("fitToPage"));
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
};

QTEST_GUILESS_MAIN(TestXlsxRoundTrip)
#include "tst_xlsxroundtrip.moc"
