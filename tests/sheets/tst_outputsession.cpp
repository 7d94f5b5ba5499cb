/*
 * Tests finishExcelSession, which saves the workbook built after openExcelSession as an .xlsx file
 * in a folder under a home path. On success it reports the saved path, runs a print preview,
 * reports closing and releases the session. On failure it shows one stop message and keeps the
 * session and every existing file as they were. A ScriptedDialogService records each message and
 * preview, so the tests can check their order, texts and flags. init and cleanup release the
 * session so that no test inherits another's workbook.
 */
#include "platform/ui/ScriptedDialogService.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "support/FileSizeLimit.h"
#include "support/ZipEntry.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <unistd.h>

using namespace sheets;

namespace
{

const QString kFolder = QStringLiteral("世系图竖");
const QString kFile = QStringLiteral("卷零一世系图竖.xls");

// OutputFile is built from folder, file name and protection flag. The name ends in .xls, while the
// saved file gets an extra x.
OutputFile output(bool isProtected = true)
{
    return {kFolder.toStdString(), kFile.toStdString(), isProtected};
}

// Gives the sheet a merged title cell across A1:C1 plus a border, so the saved XML and the preview
// have content to check.
void writeSample()
{
    openExcelSession();
    setPageMargins(40, 32, 40, 32);
    writeRange({.range = "A1:C1",
                .merge = 1,
                .value = "世系图",
                .fontName = "华文中宋",
                .fontSize = 18,
                .horizontalAlignment = -4108});
    setBorderAround("A1:C4", -4119);
}

// Succeeds only when the file opens and every byte is written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An unreadable path yields an empty array, so comparisons fail instead of throwing.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestOutputSession : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void init() { releaseExcelSession(); }
    void cleanup() { releaseExcelSession(); }

    void savesThenReportsPreviewsAndCloses_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("olderFile");
        QTest::addColumn<bool>("isProtected");
        QTest::newRow("missing folder made") << false << false << true;
        QTest::newRow("existing folder, older file replaced") << true << true << true;
        QTest::newRow("unprotected output") << true << false << false;
    }
    void savesThenReportsPreviewsAndCloses()
    {
        QFETCH(bool, folderExists);
        QFETCH(bool, olderFile);
        QFETCH(bool, isProtected);
        QTemporaryDir home;
        const QString folder = home.path() + u'/' + kFolder;
        // The saved path appends 'x' to the .xls name, matching what xlsxFileName produces.
        const QString path = folder + u'/' + kFile + u'x';
        // A neighbouring file that must survive the save, showing that only the target file is
        // replaced.
        const QString neighbour = folder + QStringLiteral("/留存.txt");
        if (folderExists) {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(writeFile(neighbour, "keep"));
        }
        if (olderFile)
            QVERIFY(writeFile(path, "older"));

        ui::ScriptedDialogService script;
        int previewPages = -1;
        // The preview callback prints to a PDF so the test can count the pages actually painted.
        script.onPreview([&](const std::function<void(QPrinter*)>& paint) {
            QPrinter printer;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(home.path() + QStringLiteral("/preview.pdf"));
            paint(&printer);
            const QByteArray pdf = readFile(printer.outputFileName());
            // Each "/Type /Pages" entry also contains "/Type /Page", so subtracting its count
            // leaves only the real page objects.
            previewPages = int(pdf.count("/Type /Page") - pdf.count("/Type /Pages"));
        });
        writeSample();
        QVERIFY(finishExcelSession(home.path().toStdString(), output(isProtected)));

        const auto& shown = script.shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].kind, QStringLiteral("message"));
        // The order is fixed: the saved-path message with flags 0 and the default title, then the
        // preview, then the closing notice with flags 64.
        QCOMPARE(shown[0].text, QStringLiteral("OK!文件已经保存至") + path);
        QCOMPARE(shown[0].flags, 0);
        QCOMPARE(shown[0].title, QStringLiteral("宗谱"));
        QCOMPARE(shown[1].kind, QStringLiteral("preview"));
        QCOMPARE(shown[2].text, QStringLiteral("OK!"));
        QCOMPARE(shown[2].flags, 64);
        QCOMPARE(shown[2].title, QStringLiteral("关闭提示"));
        QCOMPARE(previewPages, 1);
        // A successful finish releases the session.
        QVERIFY(!excelSession().excelApp);

        // An .xlsx file is a zip archive, so its first bytes are the zip signature.
        QVERIFY(readFile(path).startsWith("PK"));
        if (folderExists)
            QCOMPARE(readFile(neighbour), QByteArray("keep"));
        const QByteArray xml = zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(xml.contains("<mergeCell ref=\"A1:C1\"/>"));
        // Sheet protection is written into the XML only when the output is marked protected.
        QCOMPARE(xml.contains("<sheetProtection"), isProtected);
        // No file with ".xlsx." in its name may remain in the folder, hidden files included, once
        // the save completes.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(u".xlsx.").size(), 0);
    }

    // A photo file that exists but holds no picture is named after the output,
    // which is saved and previewed as usual; a missing photo is no error.
    void unreadablePhotoIsNamedAfterTheOutput()
    {
        QTemporaryDir home;
        const QString broken = home.path() + QStringLiteral("/卷零一1张三.jpg");
        QVERIFY(writeFile(broken, "not a picture"));
        ui::ScriptedDialogService script;
        writeSample();
        insertPicture(broken.toStdString(), 0, 1, 10, 10, 100, 150);
        // This second photo does not exist; it must not appear in the warning, which names only
        // the broken file.
        insertPicture((home.path() + QStringLiteral("/卷零一2李四.jpg")).toStdString(), 0, 1, 10,
                      10, 100, 150);
        QVERIFY(finishExcelSession(home.path().toStdString(), output()));

        const auto& shown = script.shown();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0].text, QStringLiteral("OK!文件已经保存至") + home.path() + u'/' + kFolder +
                                    u'/' + kFile + u'x');
        QCOMPARE(shown[1].kind, QStringLiteral("preview"));
        QCOMPARE(shown[2].text, QStringLiteral("OK!"));
        // The unreadable-photo warning comes last, after the closing notice, and carries flags 48.
        QCOMPARE(shown[3].text, QStringLiteral("以下照片无法读取，没有印出：\n") + broken);
        QCOMPARE(shown[3].flags, 48);
        QVERIFY(!excelSession().excelApp);
    }

    void failedSaveKeepsOlderFileAndStops_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("target taken by a folder") << "directory";
        QTest::newRow("output folder name taken by a file") << "file";
        QTest::newRow("no room for the file") << "full";
    }
    // Each failure kind must leave older content as it was, show exactly one stop message and keep
    // the session open.
    void failedSaveKeepsOlderFileAndStops()
    {
        QFETCH(QString, kind);
        QTemporaryDir home;
        const QString folder = home.path() + u'/' + kFolder;
        const QString path = folder + u'/' + kFile + u'x';
        QString shownPath = path;
        if (kind == u"file") {
            QVERIFY(writeFile(folder, "older"));
            // When a plain file holds the folder's name, the message names that file rather than
            // the workbook path.
            shownPath = folder;
        } else {
            QVERIFY(QDir().mkdir(folder));
            if (kind == u"directory")
                QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
            else
                QVERIFY(writeFile(path, "older"));
        }
        if (kind == u"readonly") {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            // Some users, root for example, can still write after write permission is removed.
            // Permissions are restored before skipping so the temporary directory can be removed.
            if (::access(folder.toLocal8Bit().constData(), W_OK) == 0) {
                QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("this user can write into read-only folders");
            }
        }

        ui::ScriptedDialogService script;
        writeSample();
        bool finished = false;
        {
            // The size limit lives in an optional within this block, so it applies only during the
            // save call.
            std::optional<testsupport::FileSizeLimit> full;
            if (kind == u"full")
                full.emplace(1000);
            finished = finishExcelSession(home.path().toStdString(), output());
        }
        // Permissions are restored before any assertion, so a failing check still leaves the
        // directory removable.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(!finished);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown()[0].flags, 16);
        QVERIFY(script.shown()[0].text.contains(shownPath));
        QVERIFY(!script.shown()[0].text.startsWith(u"OK!"));
        // Said in Chinese, with nothing changed.
        QVERIFY2(script.shown()[0].text.endsWith(QStringLiteral("，没有改动任何文件。")),
                 qPrintable(script.shown()[0].text));
        if (kind == u"full")
            QCOMPARE(script.shown()[0].text, QStringLiteral("文件保存失败：") + path +
                                                 QStringLiteral("\n文件超出允许的大小，"
                                                                "没有改动任何文件。"));
        QVERIFY(excelSession().excelApp);
        if (kind == u"directory")
            QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
        else if (kind == u"file")
            QCOMPARE(readFile(folder), QByteArray("older"));
        else
            QCOMPARE(readFile(path), QByteArray("older"));
        // Only the older workbook counts as a file in the read-only and full cases. In the
        // directory case the target is a folder, so no files are listed at all.
        if (kind != u"file")
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(),
                     kind == u"readonly" || kind == u"full" ? 1 : 0);
    }

    void namesThatLeaveTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("parent folder") << ".."
                                       << "a.xls";
        QTest::newRow("slash in file") << "世系图竖"
                                       << "../a.xls";
        QTest::newRow("backslash") << "世系图竖"
                                   << "a\\b.xls";
        QTest::newRow("empty file") << "世系图竖"
                                    << "";
    }
    // Any name that escapes the folder or is empty is refused before anything is written, so the
    // home directory stays empty.
    void namesThatLeaveTheFolderAreRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QTemporaryDir home;
        ui::ScriptedDialogService script;
        writeSample();
        QVERIFY(!finishExcelSession(home.path().toStdString(),
                                    {folder.toStdString(), file.toStdString(), true}));
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown()[0].flags, 16);
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
    }

    void fitToWidthSessionStartsAnEmptyWorkbook()
    {
        writeSample();
        // A plain session does not fit the page to width, so the later true value must come from
        // the fit-to-width session.
        QVERIFY(!activeSheet()->pageSetup().fitToPageWidth);
        openFitToWidthSession();
        QVERIFY(activeSheet());
        QVERIFY(activeSheet()->pageSetup().fitToPageWidth);
        // The fit-to-width session replaces the earlier workbook, so the title written by
        // writeSample is gone.
        QCOMPARE(readCellText(1, 1, 1), std::string());
        // Reopening a plain session turns fit-to-width off again.
        openExcelSession();
        QVERIFY(!activeSheet()->pageSetup().fitToPageWidth);
    }

    void xlsxNames()
    {
        // Only a .xls ending gains an x; names already ending in .xlsx, or with no extension, are
        // returned unchanged.
        QCOMPARE(xlsxFileName("卷零一.xls"), std::string("卷零一.xlsx"));
        QCOMPARE(xlsxFileName("a.xlsx"), std::string("a.xlsx"));
        QCOMPARE(xlsxFileName("a"), std::string("a"));
    }
};

QTEST_MAIN(TestOutputSession)
#include "tst_outputsession.moc"
