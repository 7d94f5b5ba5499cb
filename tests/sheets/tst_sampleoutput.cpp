// A small output written through the sheet helpers end to end: a framed A4
// page of boxed names in stacked text, a title, a side column and a photo.
// With ZONGPU_SAMPLE_DIR set, the workbook and the preview pages (PNG, PDF)
// are kept there for comparison with other spreadsheet programs.
#include "platform/office/PagePainter.h"
#include "platform/office/WorkbookReader.h"
#include "platform/office/XlsxWriter.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "support/ZipEntry.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace sheets;

namespace
{

// One name per column from B to I, eight boxes across the page.
const char* const kNames[] = {"王德明", "王德亮", "王德光", "王德辉",
                              "王德华", "王德荣", "王德昌", "王德盛"};

QString makePhoto(const QString& folder)
{
    // A flat figure on a 120 by 160 image, saved as JPEG so the workbook carries a real photo. It
    // goes into the temporary folder even when the outputs are kept.
    QImage photo(120, 160, QImage::Format_RGB32);
    photo.fill(QColor(70, 110, 160));
    QPainter p(&photo);
    p.setBrush(QColor(240, 200, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(30, 25, 60, 70));
    p.drawRect(20, 105, 80, 55);
    p.end();
    const QString path = folder + QStringLiteral("/卷零一1王德明.jpg");
    photo.save(path, "JPEG");
    return path;
}

void writeSamplePage(const QString& photo)
{
    // A fresh session gives an empty active sheet, and every helper below writes into it.
    openExcelSession();
    // Margins are given left first and bottom last, as the helper tests show.
    setPageMargins(40, 32, 40, 32);
    setPageOrientation(1);
    setColumnWidth("A1", 4);
    for (int c = 2; c <= 9; ++c)
        setColumnWidth(toColumnLetters(c) + "1", 6.5);
    setColumnWidth("J1", 14);
    // Rows in order: title, connecting line, four rows for each name box, a gap, the paragraph,
    // and the page number.
    setRowHeight("A1", 40);
    setRowHeight("A2", 20);
    for (int r = 3; r <= 6; ++r)
        setRowHeight("A" + std::to_string(r), 42);
    setRowHeight("A7", 20);
    setRowHeight("A8", 150);
    setRowHeight("A9", 30);

    writeRange({.range = "B1:J1",
                .merge = 1,
                .value = "王氏宗谱世系图",
                .fontName = "华文中宋",
                .fontSize = 22,
                .bold = 1,
                .horizontalAlignment = -4108,
                .verticalAlignment = -4108});
    // The side column spans all nine rows with stacked text and thin lines.
    writeRange({.range = "A1:A9",
                .merge = 1,
                .value = "第一卷　长房世系",
                .fontName = "华文中宋",
                .fontSize = 14,
                .horizontalAlignment = -4108,
                .verticalAlignment = -4108,
                .lineStyle = 1,
                .verticalText = 1});
    for (int i = 0; i < 8; ++i) {
        const std::string column = toColumnLetters(2 + i);
        // Each name merges rows 3 to 6 of its own column, stacked and shrunk to fit, with a box
        // drawn around it.
        writeRange({.range = column + "3:" + column + "6",
                    .merge = 1,
                    .value = kNames[i],
                    .fontName = "华文中宋",
                    .fontSize = 16,
                    .horizontalAlignment = -4108,
                    .verticalAlignment = -4160,
                    .shrinkToFit = 1,
                    .verticalText = 1});
        setBorderAround(column + "3:" + column + "6", 1);
    }
    // The connecting line above the names, and the drops to each box.
    setBorderLineStyle("B2:I2", 9, 1);
    // Wrapping keeps the paragraph inside the eight name columns.
    writeRange({.range = "B8:I8",
                .merge = 1,
                .value = "德字辈兄弟八人，同居故里，耕读传家。长兄德明，字子昭，生于光绪十年，"
                         "卒于民国三十年，葬于祖茔之东。",
                .fontName = "华文中宋",
                .fontSize = 14,
                .horizontalAlignment = 1,
                .verticalAlignment = -4160,
                .lineStyle = 1,
                .wrapText = 1});
    writeRange({.range = "B9:J9",
                .merge = 1,
                .value = "第一页",
                .fontName = "华文中宋",
                .fontSize = 12,
                .horizontalAlignment = -4108,
                .verticalAlignment = -4108});
    // A colour on cells without lines draws thin lines in that colour around the photo's cells;
    // 255 reads back as ff0000.
    setBorderColor("J3:J6", 255);
    // The last two numbers, 80 by 107, keep roughly the photo's 3:4 shape.
    insertPicture(photo.toStdString(), 0, 1, 410, 85, 80, 107);
    // Lines are shared between neighbouring cells and the last write wins, so the double outer
    // frame comes after the side column's thin lines.
    setBorderAround("A1:J9", -4119);
}

} // namespace

class TestSampleOutput : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void samplePageSavesReadsBackAndPrintsOnOnePage()
    {
        QTemporaryDir temp;
        const QString keep = qEnvironmentVariable("ZONGPU_SAMPLE_DIR");
        // With ZONGPU_SAMPLE_DIR unset, everything stays in the temporary folder and is deleted
        // with it.
        const QString folder = keep.isEmpty() ? temp.path() : keep;
        QDir().mkpath(folder);
        writeSamplePage(makePhoto(temp.path()));
        // The active sheet is kept by reference and used after saving for the page checks.
        const office::Sheet& sheet = *activeSheet();
        const std::string path = (folder + QStringLiteral("/样张.xlsx")).toStdString();
        std::string error;
        // Saving goes through the session's excelApp, the workbook that holds this sheet.
        QVERIFY2(office::saveXlsx(*excelSession().excelApp, path, &error), error.c_str());

        const auto read = office::readWorkbook(path, &error);
        QVERIFY2(read, error.c_str());
        // B3 is the top-left cell of the first name box, the only cell of that merge that holds
        // text.
        QCOMPARE(read->sheet(1)->text(3, 2), std::string_view("王德明"));
        QCOMPARE(read->sheet(1)->mergedAreas().size(), sheet.mergedAreas().size());
        QVERIFY(!zipEntry(QString::fromStdString(path), QStringLiteral("xl/media/image1.jpeg"))
                     .isEmpty());

        const office::PagePainter pages(sheet);
        // The whole layout, frame and photo included, must fit on a single printed page.
        QCOMPARE(pages.pageCount(), 1);
        // Renders the first page at 96 dots per inch.
        const QImage image = office::renderPage(sheet, 0, 96);
        QVERIFY(!image.isNull());
        if (!keep.isEmpty()) {
            image.save(folder + QStringLiteral("/preview-1.png"));
            QVERIFY(office::writePdf(sheet, folder + QStringLiteral("/preview.pdf")));
        }
        // Releasing the session ends the test with no workbook open.
        releaseExcelSession();
    }
};

QTEST_MAIN(TestSampleOutput)
#include "tst_sampleoutput.moc"
