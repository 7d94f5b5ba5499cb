#include "charts/ChartRegistration.h"
#include "charts/ChartWindow.h"
#include "editor/WindowNames.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "sheets/ExcelSession.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"
#include "support/Controls.h"
#include "support/GenealogyFixture.h"
#include "support/QtStrings.h"
#include "support/SheetCells.h"
#include "support/TestHome.h"
#include "support/ZipEntry.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace charts;

using testsupport::cellText;
using testsupport::choose;
using testsupport::q;

namespace
{

const std::string kId = "湖南长沙张氏宗谱百忍堂";

} // namespace

class TestChartWindows : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

  private Q_SLOTS:
    void init()
    {
        testsupport::useFreshHome(m_home);
        store::programState().textMode = store::Simplified;
        store::programState().genealogyId = kId;
        store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂");
        fixture::GenealogyOptions options;
        options.lineageVolumes = 3;
        options.biographyVolumes = 1;
        options.members = 120;
        fixture::GenealogyFixture built;
        std::string error;
        QVERIFY2(fixture::buildGenealogy(options, &built, &error), error.c_str());
        ui::clearWindows();
        registerChartWindows();
        sheets::releaseExcelSession();
    }
    void cleanup() { sheets::releaseExcelSession(); }

    // Each window generates, saves, previews and closes; the file reads back.
    void generatesSavesAndCloses_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("cell");
        QTest::newRow("vertical") << editor::names::hangingLineVerticalWindow()
                                  << QStringLiteral("查询按钮_世系_世系图")
                                  << QStringLiteral("世系图竖/卷零一世系图竖.xlsx") << 2 << 2
                                  << QStringLiteral("张氏宗谱");
        QTest::newRow("horizontal") << editor::names::hangingLineHorizontalWindow()
                                    << QStringLiteral("查询按钮_世系吊线线图_横")
                                    << QStringLiteral("世系图横/卷零一世系图横.xlsx") << 121 << 2
                                    << QStringLiteral("百忍堂");
        QTest::newRow("melon vine")
            << editor::names::melonVineWindow() << QStringLiteral("查询按钮_世系_世系线图横至EXCEL")
            << QStringLiteral("世系图瓜瓞/卷零一世系图瓜瓞.xlsx") << 2 << 3
            << QStringLiteral("长房");
    }
    void generatesSavesAndCloses()
    {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, cell);
        ui::ScriptedDialogService dialogs;
        int result = -1;
        dialogs.onDialog([&](QDialog* d) {
            result = testsupport::clickDialogButton(d, button);
            return result;
        });
        QVERIFY(ui::loadWindow(window));
        QCOMPARE(result, int(QDialog::Accepted));
        const QString path = q(store::genealogyFolder(kId).string()) + u'/' + file;
        QVERIFY(QFileInfo::exists(path));
        const QStringList messages = dialogs.messages();
        QCOMPARE(messages.value(0), QStringLiteral("OK!文件已经保存至") + path);
        QCOMPARE(messages.value(1), QStringLiteral("OK!"));
        bool previewed = false;
        for (const auto& shown : dialogs.shown())
            previewed |= shown.kind == u"preview";
        QVERIFY(previewed);
        QVERIFY(!sheets::activeSheet());

        std::string error;
        QVERIFY2(sheets::openWorkbookFile(path.toStdString(), &error), error.c_str());
        QCOMPARE(cellText(*sheets::activeSheet(), row, column), cell);
    }

    // The two outline windows generate, save, preview and close; the first
    // rows of the saved files read back.
    void outlineWindowsGenerate_data()
    {
        QTest::addColumn<bool>("branches");
        QTest::newRow("full vertical-line chart") << false;
        QTest::newRow("flourishing branches") << true;
    }
    void outlineWindowsGenerate()
    {
        QFETCH(bool, branches);
        db::Connection conn;
        QVERIFY(conn.open(store::databasePath(kId).string()));
        db::Recordset rs;
        rs.bind(conn);
        QVERIFY(rs.open(
            "select mz, sdh, zfbh from 卷零一 where fbh<>0 and zfbh>0 order by zfbh, sdh, bh"));
        const std::string name = rs.text(0);
        const QString generation = QStringLiteral("%1").arg(rs.integer(1), 2, 10, QLatin1Char('0'));
        // The full chart's first level: the rows of the lowest true father.
        QVERIFY(rs.open("select count(*) from 卷零一 where fbh<>0 and zfbh=?",
                        {db::Value(rs.integer(2))}));
        const bool alone = rs.integer(0) == 1;
        store::programState().currentVolume = "卷零一";
        store::programState().selectedName = name;

        ui::ScriptedDialogService dialogs;
        int result = -1;
        dialogs.onDialog([&](QDialog* d) {
            auto* weight = d->findChild<QComboBox*>(QStringLiteral("组合框_粗细"));
            choose(weight, QStringLiteral("粗"));
            result = testsupport::clickDialogButton(
                d, branches ? QStringLiteral("查询按钮_世系_竖线图")
                            : QStringLiteral("查询按钮_世系_竖线全图"));
            return result;
        });
        QVERIFY(ui::loadWindow(branches ? editor::names::flourishingBranchesWindow()
                                        : editor::names::fullVerticalLineWindow()));
        QCOMPARE(result, int(QDialog::Accepted));
        const QString path = q(store::genealogyFolder(kId).string()) +
                             (branches ? QStringLiteral("/枝繁叶茂临时/") + q(name) +
                                             QStringLiteral("_枝繁叶茂图.xlsx")
                                       : QStringLiteral("/世系竖线全图/卷零一_世系竖线全图.xlsx"));
        QCOMPARE(dialogs.messages().value(0), QStringLiteral("OK!文件已经保存至") + path);
        QVERIFY(!sheets::activeSheet());
        std::string error;
        QVERIFY2(sheets::openWorkbookFile(path.toStdString(), &error), error.c_str());
        const office::Sheet& sheet = *sheets::activeSheet();
        QCOMPARE(cellText(sheet, 1, 3),
                 q(kId) + (branches
                               ? QStringLiteral("[卷零一]_") + q(name) + QStringLiteral("_世系")
                               : QStringLiteral("[卷零一]_世系竖线全图")));
        const QString first = cellText(sheet, 2, 3);
        QVERIFY2(first.startsWith(branches || alone ? QStringLiteral("◎") : QStringLiteral("┏")),
                 qPrintable(first));
        QCOMPARE(first.mid(1), generation + q(name));
        QVERIFY(!sheet.text(3, 3).empty());
        QCOMPARE(
            zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")).contains("<sheetProtection"),
            branches);
    }

    void windowsCarryTheirControls_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::newRow("V") << int(ChartKind::HangingLineVertical)
                           << QStringLiteral("世系吊线图竖窗口")
                           << QStringLiteral("查询按钮_世系_世系图")
                           << QStringLiteral("打印世系线图");
        QTest::newRow("H") << int(ChartKind::HangingLineHorizontal)
                           << QStringLiteral("世系吊线图横窗口")
                           << QStringLiteral("查询按钮_世系吊线线图_横")
                           << QStringLiteral("打印世系线图");
        QTest::newRow("melon") << int(ChartKind::MelonVine) << QStringLiteral("世系瓜瓞图窗口")
                               << QStringLiteral("查询按钮_世系_世系线图横至EXCEL")
                               << QStringLiteral("世系瓜瓞图预览");
        QTest::newRow("full") << int(ChartKind::FullVerticalLine)
                              << QStringLiteral("世系竖线全图窗口")
                              << QStringLiteral("查询按钮_世系_竖线全图")
                              << QStringLiteral("世系竖线全图预览");
    }
    void windowsCarryTheirControls()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, caption);
        // They start on the first lineage volume, whatever the main window shows.
        store::programState().currentVolume = "卷零三";
        ChartWindow w{ChartKind(kind)};
        QCOMPARE(w.windowTitle(), title);
        auto* generate = w.findChild<QPushButton*>(button);
        QVERIFY(generate);
        QCOMPARE(generate->text(), caption);
        QCOMPARE(generate->isEnabled(), chartGenerator(ChartKind(kind)) != nullptr);
        QCOMPARE(q(w.outputVolume()), QStringLiteral("卷零一"));
        const bool keeps = kind != int(ChartKind::FullVerticalLine);
        QCOMPARE(w.directoryNames().empty(), !keeps);
    }

    void melonVineWeightTakesEffectWhenChosen()
    {
        ChartWindow w(ChartKind::MelonVine);
        QCOMPARE(w.weightBox()->currentText(), QStringLiteral("粗"));
        QCOMPARE(w.options().glyphs, lightGlyphs());
        choose(w.weightBox(), QStringLiteral("粗"));
        QCOMPARE(w.options().glyphs, heavyGlyphs());
        choose(w.weightBox(), QStringLiteral("细"));
        QCOMPARE(w.options().glyphs, lightGlyphs());
    }

    // Passing through the untouched box chooses nothing: the chart stays light.
    void melonVineWeightUntouchedByFocus()
    {
        ChartWindow w(ChartKind::MelonVine);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.weightBox()->setFocus();
        QTRY_VERIFY(w.weightBox()->lineEdit()->hasFocus());
        w.fontBox()->setFocus();
        QTRY_VERIFY(w.fontBox()->hasFocus());
        QCOMPARE(w.weightBox()->currentText(), QStringLiteral("粗"));
        QCOMPARE(w.options().glyphs, lightGlyphs());
        // Typing the weight and leaving the box chooses it.
        w.weightBox()->setFocus();
        QTRY_VERIFY(w.weightBox()->lineEdit()->hasFocus());
        w.weightBox()->lineEdit()->clear();
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("粗"));
        QApplication::sendEvent(w.weightBox()->lineEdit(), &typed);
        QCOMPARE(w.weightBox()->currentText(), QStringLiteral("粗"));
        w.fontBox()->setFocus();
        QTRY_VERIFY(w.fontBox()->hasFocus());
        QCOMPARE(w.options().glyphs, heavyGlyphs());
    }

    void outlineWeightBox()
    {
        ChartWindow w(ChartKind::FullVerticalLine);
        QCOMPARE(w.weightBox()->currentText(), QStringLiteral("细"));
        QCOMPARE(w.glyphs(), lightGlyphs());
        choose(w.weightBox(), QStringLiteral("粗"));
        QCOMPARE(w.options().glyphs, heavyGlyphs());
        choose(w.weightBox(), QStringLiteral("细"));
        QCOMPARE(w.options().glyphs, lightGlyphs());
    }

    // Starts on the main window's volume and member, even a biography volume.
    void flourishingBranchesStartsOnSelection()
    {
        store::programState().currentVolume = "卷零四";
        store::programState().selectedName = "德华";
        ChartWindow w(ChartKind::FlourishingBranches);
        QCOMPARE(w.windowTitle(), QStringLiteral("[德华]公_枝繁叶茂竖线图窗口"));
        QCOMPARE(q(w.outputVolume()), QStringLiteral("卷零四"));
        QCOMPARE(w.volumeBox()->currentText(), QStringLiteral("卷零四"));
        QCOMPARE(w.memberBox()->text(), QStringLiteral("德华"));
        QCOMPARE(w.options().memberName, std::string("德华"));
        QCOMPARE(w.glyphs(), lightGlyphs());
        // Choosing a listed volume keeps the member.
        choose(w.volumeBox(), QStringLiteral("卷零二"));
        QCOMPARE(q(w.outputVolume()), QStringLiteral("卷零二"));
        QCOMPARE(w.memberBox()->text(), QStringLiteral("德华"));
    }

    // A window whose chart has no generator keeps its button disabled; one
    // set later is what the button runs.
    void generatorHook()
    {
        setChartGenerator(ChartKind::FullVerticalLine, {});
        {
            ChartWindow w(ChartKind::FullVerticalLine);
            QVERIFY(!w.generateButton()->isEnabled());
        }
        std::string seenMember;
        setChartGenerator(ChartKind::FlourishingBranches, [&](const ChartOptions& o) {
            seenMember = o.memberName;
            return std::optional<sheets::OutputFile>();
        });
        store::programState().selectedName = "德华";
        ChartWindow w(ChartKind::FlourishingBranches);
        QVERIFY(w.generateButton()->isEnabled());
        w.generateButton()->click();
        QCOMPARE(seenMember, std::string("德华"));
        // Nothing saved: the window stays open and the button can be pressed again.
        QVERIFY(w.generateButton()->isEnabled());
        setChartGenerator(ChartKind::FlourishingBranches, {});
    }
};

QTEST_MAIN(TestChartWindows)
#include "tst_chartwindows.moc"
