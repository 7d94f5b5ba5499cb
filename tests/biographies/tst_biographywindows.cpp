// The biography, statistics and register windows run the way a user runs
// them: opened by name, controls set, the button clicked; the output is
// checked on the workbook shown in the preview and on the saved file.
#include "SampleFiles.h"
#include "biographies/BiographyRegistration.h"
#include "biographies/BiographyWindow.h"
#include "biographies/RegisterSheetWindow.h"
#include "biographies/StatisticsWindow.h"
#include "editor/WindowNames.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/office/Pagination.h"
#include "platform/office/WorkbookReader.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "sheets/ExcelSession.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/PhotoFiles.h"
#include "store/ProgramState.h"
#include "support/Controls.h"
#include "support/GenealogyFixture.h"
#include "support/QtStrings.h"
#include "support/TestHome.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace biographies;

using testsupport::q;

namespace
{

// The three start-setting strings saved in makeGenealogy, run together; used as the current
// genealogy id and for its database and folder paths.
const std::string kId = "湖南长沙张氏宗谱百忍堂";

// Encodes a solid 90 by 120 portrait image as JPEG in memory, giving each photo file real image
// bytes.
std::string jpegBytes()
{
    QImage image(90, 120, QImage::Format_RGB32);
    image.fill(QColor(120, 90, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.toStdString();
}

// Three short paragraphs split by CRLF, so entry 3 fits on one page.
const std::string kShortText =
    "公生于1921年3月15日，卒于1999年1月1日，享年七十八岁。\r\n"
    "公幼年丧父，事母至孝。少时入私塾读书，聪颖过人，十五岁即能属文。"
    "及长，经商于长沙，诚信待人，家业日隆。\r\n"
    "晚年热心宗族事务，倡修宗谱，捐资助学，乡人称颂。子三：长子德明，次子德亮，三子德光。";

// A genealogy with one lineage volume (卷零一) and a biography volume (卷零二)
// of five entries; entries 2 and 4 print their photos, entry 5's is missing.
void makeGenealogy()
{
    store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂");
    fixture::GenealogyOptions options;
    options.biographyVolumes = 1;
    QVERIFY(fixture::buildGenealogy(options, nullptr));
    store::programState().genealogyId = kId;
    db::Connection conn;
    QVERIFY(conn.open(store::databasePath(kId).string()));
    // Entries 2, 4 and 5 are flagged to print photos, but files are written only for 2 and 4
    // below.
    QVERIFY(conn.execute("update 卷零二 set xc='1' where bh in (2,4,5)"));
    std::string long1000;
    // The phrase is 24 characters of 3 UTF-8 bytes each, so 42 repeats are needed to pass 3,000
    // bytes, giving 1,008 characters in one paragraph.
    while (long1000.size() < 1000 * 3)
        long1000 += "公讳德华字子光号南山居士幼而颖悟长而好学乡里称之";
    QVERIFY(conn.execute("update 卷零二 set js=? where bh=1", {db::Value(long1000)}));
    QVERIFY(conn.execute("update 卷零二 set js=? where bh=3", {db::Value(kShortText)}));
    db::Recordset rs;
    rs.bind(conn);
    QVERIFY(rs.open("select bh,mz from 卷零二 where bh in (2,4)"));
    // Each photo is stored under the genealogy, the volume, the entry number and the entry's name.
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        QVERIFY(store::writePhoto(kId, "卷零二", int(rs.integer(0)), rs.text(1), jpegBytes()));
}

// Typing through the input method, as Chinese is typed.
void typeText(QLineEdit* edit, const QString& text)
{
    // The caret is moved to the end so the committed string is appended to the text already there.
    edit->setCursorPosition(edit->text().size());
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(edit, &event);
}

struct Shown {
    int pages = 0;
    int pictures = 0;
    // Counted only where an anchor falls on the first row of a page.
    int pictureRowsOff = 0; // pictures anchored in a name row
};

} // namespace

class TestBiographyWindows : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

  private Q_SLOTS:
    // Text mode 3 and a cleared registry with the biography windows registered again let
    // loadWindow find each window by name.
    void init()
    {
        testsupport::useFreshHome(m_home);
        store::programState().textMode = 3;
        ui::clearWindows();
        registerBiographyWindows();
    }
    // Releases the spreadsheet session so the next test opens its own.
    void cleanup() { sheets::releaseExcelSession(); }

    void biographyOutputs_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        // The page height in rows, used to tell whether a picture is anchored on a page's first
        // row.
        QTest::addColumn<int>("rowsPerPage");
        QTest::addColumn<int>("pages");
        // Entry 1 has 1,000 characters in one paragraph: 39 lines, 2 pieces,
        // 34 column lines; 2 and 4 photos, 3 a short text, 5 a missing photo.
        QTest::newRow("rows") << editor::names::biographyRowsWindow()
                              << QStringLiteral("按钮_传记到EXCEL")
                              << QStringLiteral("传记横排/卷零二行横排.xlsx") << 31 << 2 + 4;
        QTest::newRow("one range")
            << editor::names::biographyHorizontalWindow() << QStringLiteral("按钮_传记横排")
            << QStringLiteral("传记横排/卷零二.xlsx") << 6 << 2 + 4;
        QTest::newRow("vertical") << editor::names::biographyVerticalWindow()
                                  << QStringLiteral("按钮_传记到EXCEL")
                                  << QStringLiteral("传记竖排/卷零二.xlsx") << 6 << 3 + 4;
    }
    void biographyOutputs()
    {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(int, rowsPerPage);
        QFETCH(int, pages);
        makeGenealogy();
        ui::ScriptedDialogService dialogs;
        Shown shown;
        QPointer<QProgressBar> bar;
        int barAtPreview = -1, barMaximum = -1;
        dialogs.onPreview([&](const auto&) {
            const office::Sheet& sheet = *sheets::activeSheet();
            // The pages were written off the window thread; the bar shows
            // them all by the time the workbook is saved.
            if (bar) {
                barAtPreview = bar->value();
                barMaximum = bar->maximum();
            }
            shown.pages = office::Pagination(sheet).pageCount();
            shown.pictures = int(sheet.pictures().size());
            for (const auto& p : sheet.pictures())
                // Below its page's name row (a photo of another shape than
                // the box stands lower, centred in it).
                shown.pictureRowsOff += (p.anchorRow - 1) % rowsPerPage == 0;
            keepSample(sheet, window);
        });
        bool accepted = false;
        dialogs.onDialog([&](QDialog* d) {
            auto* w = qobject_cast<BiographyWindow*>(d);
            // Only a biography window showing the default size 17 is driven; any other dialog gets
            // -1 from this handler.
            if (!w || w->sizeBox()->currentText() != QStringLiteral("17"))
                return -1;
            // Found before the click so the preview callback can read the bar during generation.
            bar = w->findChild<QProgressBar*>(QStringLiteral("进度条_导出"));
            const int result = testsupport::clickDialogButton(w, button);
            accepted = result == QDialog::Accepted;
            return result;
        });
        QVERIFY(ui::loadWindow(window));
        QVERIFY(accepted);
        // A maximum above 1 shows the export reported progress in several steps, not a single
        // jump.
        QVERIFY(barMaximum > 1);
        QCOMPARE(barAtPreview, barMaximum);
        QCOMPARE(shown.pages, pages);
        // One picture for each of entries 2 and 4, and none for entry 5.
        QCOMPARE(shown.pictures, 2 * 1 + 0); // entry 5's photo file is missing
        QCOMPARE(shown.pictureRowsOff, 0);
        const QString path = q(store::genealogyFolder(kId).string()) + QLatin1Char('/') + file;
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        keepFile(path, window);
        // The message must end with the full saved path, matching the file checked above.
        QVERIFY(dialogs.messages().contains(QStringLiteral("OK!文件已经保存至") + path));
        const auto book = office::readWorkbook(path.toStdString());
        QVERIFY(book);
        // The saved file is read back on its own, apart from the preview, to confirm the first
        // sheet has merged ranges.
        QVERIFY(!book->sheet(1)->mergedAreas().empty());
    }

    void sizeBoxFollowsTheFont_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("afterTyping");
        // chosen is the size after picking 华文行楷; afterTyping is the size once an unlisted name is
        // typed, where only the vertical layout falls back to 17.
        QTest::newRow("rows") << int(BiographyLayout::Rows) << QStringLiteral("20")
                              << QStringLiteral("20");
        QTest::newRow("one range")
            << int(BiographyLayout::Horizontal) << QStringLiteral("20.5") << QStringLiteral("20.5");
        QTest::newRow("vertical") << int(BiographyLayout::Vertical) << QStringLiteral("20.5")
                                  << QStringLiteral("17");
    }
    void sizeBoxFollowsTheFont()
    {
        QFETCH(int, layout);
        QFETCH(QString, chosen);
        QFETCH(QString, afterTyping);
        makeGenealogy();
        ui::ScriptedDialogService dialogs;
        BiographyWindow w{BiographyLayout(layout)};
        QCOMPARE(w.sizeBox()->currentText(), QStringLiteral("17"));
        // A screenshot of the fresh window is saved only when the sample folder variable is set.
        if (const QString folder = qEnvironmentVariable("ZONGPU_SAMPLE_DIR"); !folder.isEmpty())
            w.grab().save(folder + QStringLiteral("/window-%1.png").arg(layout));
        QCOMPARE(q(store::programState().outputFont), QStringLiteral("华文中宋"));
        // The scripted answer is consumed by the next font dialog, which the button click opens.
        dialogs.answer(QFont(QStringLiteral("华文行楷")));
        w.fontButton()->click();
        QCOMPARE(w.sizeBox()->currentText(), chosen);
        // A name no table lists.
        typeText(w.fontBox(), QStringLiteral("X"));
        QCOMPARE(w.sizeBox()->currentText(), afterTyping);
        // Ticking the box with 华文楷体 proposes 19.5; a later listed font wins.
        w.fontBox()->clear();
        typeText(w.fontBox(), QStringLiteral("华文楷体"));
        w.findChild<QCheckBox*>(QStringLiteral("选择框1"))->click();
        QCOMPARE(w.sizeBox()->currentText(), QStringLiteral("19.5"));
        dialogs.answer(QFont(QStringLiteral("华文隶书")));
        w.fontButton()->click();
        // 华文隶书 is given 20.5 in the rows layout and 21 in the two others.
        QCOMPARE(w.sizeBox()->currentText(), layout == int(BiographyLayout::Rows)
                                                 ? QStringLiteral("20.5")
                                                 : QStringLiteral("21"));
        // A refused vertical font shows the default but stays the output font.
        dialogs.answer(QFont(QStringLiteral("@经典魏碑简")));
        w.fontButton()->click();
        QCOMPARE(w.fontBox()->text(), QStringLiteral("华文中宋"));
        QCOMPARE(q(store::programState().outputFont), QStringLiteral("@经典魏碑简"));
    }

    void noBiographyVolumeDisablesTheButton()
    {
        store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂");
        // Default options build a genealogy with no biography volume.
        QVERIFY(fixture::buildGenealogy({}, nullptr));
        store::programState().genealogyId = kId;
        BiographyWindow w{BiographyLayout::Vertical};
        QVERIFY(!w.generateButton()->isEnabled());
    }

    void missingVolumeTableShowsAnError()
    {
        makeGenealogy();
        db::Connection conn;
        QVERIFY(conn.open(store::databasePath(kId).string()));
        QVERIFY(conn.execute("drop table 卷零二"));
        ui::ScriptedDialogService dialogs;
        BiographyWindow w{BiographyLayout::Rows};
        w.generateButton()->click();
        // Exactly one message appears, and it starts with the read failure for 卷零二.
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.messages().at(0).startsWith(QStringLiteral("读取传记卷“卷零二”失败")));
        // The button stays enabled after the failure, so the user can try again.
        QVERIFY(w.generateButton()->isEnabled());
        // No output folder may be created when the volume cannot be read.
        QVERIFY(!QFileInfo::exists(q((store::genealogyFolder(kId) / "传记横排").string())));
    }
};

// A full application is needed because real windows are created and grabbed.
QTEST_MAIN(TestBiographyWindows)
#include "tst_biographywindows.moc"
