/*
 * Builds a small genealogy database in a fresh home folder for each test, then drives output
 * windows of every family against it. The tests check what a window lists, how its script and font
 * choices change the shared program state, and how its progress bar keeps it painted during an
 * output. makeGenealogy fills the database and selects the genealogy in programState, so each test
 * calls it before building a window. A window reads its volumes and directory entries from that
 * database when it is constructed. beginOutput moves a window from setup into output: it copies
 * the font box into the state and changes how bar moves repaint.
 */
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/ui/PaintedWhileBusy.h"
#include "platform/ui/ScriptedDialogService.h"
#include "sheets/OutputWindow.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"
#include "support/QtStrings.h"
#include "support/TestHome.h"

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using sheets::OutputFamily;
using sheets::OutputWindow;

using testsupport::q;

namespace
{

// The id is the three start settings joined together; both the database path and the selected
// genealogy are keyed by it.
const std::string kId = "湖南长沙张氏宗谱百忍堂";

void makeGenealogy(bool withLineage = true)
{
    // The window's name box and hall box show the second and third of these settings.
    store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂");
    store::createGenealogyDatabase(kId);
    db::Connection conn;
    conn.open(store::databasePath(kId).string());
    // With withLineage, the first and third volumes are typed 世系 and the second 传记. Without it all
    // three are 传记, which leaves a chart window no volume to list.
    const char* types[] = {"世系", "传记", "世系"};
    for (int v = 1; v <= 3; ++v) {
        const std::string table = store::volumeTableName(v);
        conn.execute(db::volumeTableCreateSql(table));
        // Each catalogue row gives the volume number and order (both v), its table name and its
        // type; the windows pick volumes by this type.
        conn.execute("insert into 卷目录 (bh,mz,sdh,nx) values (?,?,?,?)",
                     {db::Value(static_cast<long long>(v)), db::Value(table),
                      db::Value(static_cast<long long>(v)),
                      db::Value(std::string(withLineage ? types[v - 1] : "传记"))});
    }
    // These direct inserts assume volumeTableName(1) and volumeTableName(3) give 卷零一 and 卷零三. The
    // directory is expected to hold only rows with fbh 0, in sdh order: 长房 (sdh 1) comes before 二房
    // (sdh 2) although its bh is larger, and 甲, under bh 2, is left out.
    conn.execute(
        "insert into 卷零一 (bh,mz,fbh,sdh) values (1,'二房',0,2),(2,'长房',0,1),(3,'甲',2,20)");
    conn.execute("insert into 卷零三 (bh,mz,fbh,sdh) values (1,'三房',0,1)");
    // Windows built after this point read this genealogy.
    store::programState().genealogyId = kId;
}

// Item texts of a combo box, in order, so a whole list can be compared at once.
QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Directory entry names as Qt strings, in the order the window keeps them.
QStringList names(const OutputWindow& w)
{
    QStringList out;
    for (const auto& d : w.directoryNames())
        out << q(d.name);
    return out;
}

} // namespace

class TestOutputWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

  private Q_SLOTS:
    // Each test gets an empty home folder inside m_home, so no database or setting leaks in from
    // an earlier test. textMode goes back to 3 because scriptRules and verticalFontsRefused change
    // it, and the default script box text 简体 is expected with mode 3.
    void init()
    {
        testsupport::useFreshHome(m_home);
        store::programState().textMode = 3;
    }

    void createdWithVolumesOfItsType()
    {
        makeGenealogy();
        // A chart lists only the volumes typed 世系, and the first of them becomes the output volume
        // and fills the directory.
        OutputWindow chart(OutputFamily::Chart, true);
        QCOMPARE(chart.nameBox()->text(), QStringLiteral("张氏宗谱"));
        QCOMPARE(chart.hallBox()->objectName(), QStringLiteral("编辑框_堂号"));
        QCOMPARE(chart.hallBox()->text(), QStringLiteral("百忍堂"));
        QCOMPARE(items(chart.volumeBox()),
                 (QStringList{QStringLiteral("卷零一"), QStringLiteral("卷零三")}));
        QCOMPARE(q(chart.outputVolume()), QStringLiteral("卷零一"));
        QCOMPARE(names(chart), (QStringList{QStringLiteral("长房"), QStringLiteral("二房")}));
        QCOMPARE(chart.fontBox()->text(), QStringLiteral("华文中宋"));
        QCOMPARE(chart.fontButton()->text(), QStringLiteral("字体"));
        QCOMPARE(chart.scriptBox()->currentText(), QStringLiteral("简体"));

        // A second opening lists each directory once.
        OutputWindow again(OutputFamily::Chart, true);
        QCOMPARE(names(again).size(), 2);

        // A biography window lists the 传记 volume instead, uses a hall box with its own object
        // name, and fills no directory.
        OutputWindow biography(OutputFamily::Biography, false);
        QCOMPARE(items(biography.volumeBox()), QStringList{QStringLiteral("卷零二")});
        QCOMPARE(biography.hallBox()->objectName(), QStringLiteral("编辑框_传堂号"));
        QVERIFY(biography.directoryNames().empty());

        OutputWindow table(OutputFamily::LineageTable, true);
        QCOMPARE(table.fontBox()->objectName(), QStringLiteral("编辑框_字体"));
        QCOMPARE(table.fontButton()->objectName(), QStringLiteral("按钮_字体选择"));
        QCOMPARE(table.scriptBox()->objectName(), QStringLiteral("组合框系"));
    }

    void volumeChangeRefillsDirectories()
    {
        makeGenealogy();
        OutputWindow w(OutputFamily::LineageTable, true);
        // setCurrentIndex alone does not emit activated, so the test emits it as a user's choice
        // would; the activation is what moves the output volume and refills the directory.
        w.volumeBox()->setCurrentIndex(1);
        Q_EMIT w.volumeBox()->activated(1);
        QCOMPARE(q(w.outputVolume()), QStringLiteral("卷零三"));
        QCOMPARE(names(w), QStringList{QStringLiteral("三房")});
        // Typing into the box changes nothing, Enter included.
        const int items = w.volumeBox()->count();
        w.volumeBox()->lineEdit()->clear();
        QTest::keyClicks(w.volumeBox()->lineEdit(), QStringLiteral("zz"));
        QTest::keyClick(w.volumeBox()->lineEdit(), Qt::Key_Return);
        QCOMPARE(w.volumeBox()->count(), items);
        QCOMPARE(q(w.outputVolume()), QStringLiteral("卷零三"));
        // Even edit text that names a listed volume is not taken as a choice.
        w.volumeBox()->setEditText(QStringLiteral("卷零一"));
        QTest::keyClick(w.volumeBox()->lineEdit(), Qt::Key_Return);
        QCOMPARE(q(w.outputVolume()), QStringLiteral("卷零三"));
        QCOMPARE(names(w), QStringList{QStringLiteral("三房")});
    }

    void noVolumeOfTheType()
    {
        // Without any 世系 volume the chart window must open empty. The scripted dialog service,
        // live while the window is built, must record no dialog.
        makeGenealogy(false);
        ui::ScriptedDialogService script;
        OutputWindow w(OutputFamily::Chart, true);
        QCOMPARE(w.volumeBox()->count(), 0);
        QVERIFY(w.outputVolume().empty());
        QVERIFY(w.directoryNames().empty());
        QVERIFY(script.shown().isEmpty());
    }

    void scriptRules()
    {
        makeGenealogy();
        OutputWindow w(OutputFamily::Chart, true);
        store::ProgramState& state = store::programState();
        // Index 1 of the script box sets textMode 4 and index 0 sets 3, as long as the output font
        // allows it.
        w.onOutputScriptChanged(1);
        QCOMPARE(state.textMode, 4);
        w.onOutputScriptChanged(0);
        QCOMPARE(state.textMode, 3);
        // With this font, index 1 is refused and the mode stays 3; with 楷体 it is taken.
        state.outputFont = "方正楷体简";
        w.onOutputScriptChanged(1);
        QCOMPARE(state.textMode, 3);
        state.outputFont = "楷体";
        w.onOutputScriptChanged(1);
        QCOMPARE(state.textMode, 4);

        // The scripted service answers the next font dialog. Choosing this font fills both the
        // font box and state.outputFont, and brings textMode back to 3.
        ui::ScriptedDialogService script;
        script.answer(QFont(QStringLiteral("方正隶书繁")));
        w.chooseOutputFont();
        QCOMPARE(state.textMode, 3);
        QCOMPARE(w.fontBox()->text(), QStringLiteral("方正隶书繁"));
        QCOMPARE(q(state.outputFont), QStringLiteral("方正隶书繁"));
        // Cancelled: the dialog's current font is taken all the same.
        w.fontBox()->setText(QStringLiteral("x"));
        w.chooseOutputFont();
        QCOMPARE(w.fontBox()->text(), QStringLiteral("方正隶书繁"));
    }

    void verticalFontsRefused()
    {
        makeGenealogy();
        store::ProgramState& state = store::programState();
        // Mode 4 is set first, so the test can show that a refused font leaves it alone.
        state.textMode = 4;
        ui::ScriptedDialogService script;
        {
            // Each window lives in its own block, so it is destroyed before the next one is built.
            // A chart refuses a family whose name starts with @: the box and the state keep the
            // default font.
            OutputWindow chart(OutputFamily::Chart, true);
            script.answer(QFont(QStringLiteral("@宋体")));
            chart.chooseOutputFont();
            QCOMPARE(chart.fontBox()->text(), QStringLiteral("华文中宋"));
            QCOMPARE(q(state.outputFont), QStringLiteral("华文中宋"));
            QCOMPARE(state.textMode, 4);
        }
        {
            // A biography window leaves its box alone but stores the @ font in the state.
            // beginOutput then overwrites the state from the box, so the output gets the box's
            // font. A null button is accepted.
            OutputWindow biography(OutputFamily::Biography, false);
            script.answer(QFont(QStringLiteral("@宋体")));
            biography.chooseOutputFont();
            QCOMPARE(biography.fontBox()->text(), QStringLiteral("华文中宋"));
            QCOMPARE(q(state.outputFont), QStringLiteral("@宋体"));
            biography.beginOutput(nullptr);
            QCOMPARE(q(state.outputFont), QStringLiteral("华文中宋"));
        }
    }

    void beginOutputTakesTheFontBox()
    {
        makeGenealogy();
        OutputWindow w(OutputFamily::LineageTable, true);
        QPushButton generate;
        w.fontBox()->setText(QStringLiteral("楷体"));
        w.progressBar()->setValue(40);
        // beginOutput disables the button passed to it, resets the bar to 0 and copies the font
        // box text into state.outputFont.
        w.beginOutput(&generate);
        QVERIFY(!generate.isEnabled());
        QCOMPARE(w.progressBar()->value(), 0);
        QCOMPARE(q(store::programState().outputFont), QStringLiteral("楷体"));
    }

    // Once its output has begun, a window of any family repaints as its bar
    // moves, whatever the steps: a move after the paint interval processes
    // the pending events; before the output and after the window closed, a
    // move does not.
    void theBarKeepsTheWindowPainted_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("chart") << int(OutputFamily::Chart);
        QTest::newRow("lineage table") << int(OutputFamily::LineageTable);
        QTest::newRow("statistics") << int(OutputFamily::Statistics);
        QTest::newRow("biography") << int(OutputFamily::Biography);
    }
    void theBarKeepsTheWindowPainted()
    {
        QFETCH(int, family);
        makeGenealogy();
        OutputWindow w(OutputFamily(family), false);
        w.progressBar()->setMaximum(1000);
        int ran = 0;
        // Posts a call to the window's queue, sleeps past the paint interval and then moves the
        // bar; ran counts the posted calls processed so far. The extra 20 ms keeps the sleep
        // clearly beyond ui::kPaintIntervalMs.
        const auto postAndMove = [&](int value) {
            QMetaObject::invokeMethod(
                &w, [&ran] { ++ran; }, Qt::QueuedConnection);
            QThread::msleep(ui::kPaintIntervalMs + 20);
            w.progressBar()->setValue(value);
        };
        // Before beginOutput a move leaves the posted call pending; only the explicit
        // processEvents runs it.
        postAndMove(1);
        QCOMPARE(ran, 0);
        QCoreApplication::processEvents();
        QCOMPARE(ran, 1);

        QPushButton generate;
        // Once the output has begun, each move processes the pending call itself, so ran rises
        // without processEvents.
        w.beginOutput(&generate);
        postAndMove(2);
        QCOMPARE(ran, 2);
        postAndMove(3);
        QCOMPARE(ran, 3);

        // After reject, a move no longer processes events, so the fourth call stays queued.
        w.reject();
        postAndMove(4);
        QCOMPARE(ran, 3);
        // Runs that last queued call before the test returns, while w and ran still exist.
        QCoreApplication::processEvents();
    }

    // Within an output a bar that moves fast is painted with the pending
    // events, not for every percent: a thousand quick moves paint it a few
    // times, the last of them at its end. Before the output it is painted
    // for every percent, as a plain bar is.
    void theBarIsPaintedInTurn()
    {
        makeGenealogy();
        OutputWindow w(OutputFamily::Chart, false);
        QProgressBar* bar = w.progressBar();
        // The bar must be on screen for paint events to reach the filter.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Records the bar's value at each paint; returning false lets the paint go ahead.
        struct Paints : QObject {
            QList<int> values;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    values.append(static_cast<QProgressBar*>(o)->value());
                return false;
            }
        } paints;
        bar->installEventFilter(&paints);
        bar->setMaximum(1000);
        // With a maximum of 1000, the thousand moves cross 100 whole percents, hence the floor of
        // 99 paints.
        for (int v = 1; v <= 1000; ++v)
            bar->setValue(v);
        QCoreApplication::processEvents();
        QVERIFY2(paints.values.size() >= 99, qPrintable(QString::number(paints.values.size())));

        QPushButton generate;
        w.beginOutput(&generate);
        // Flushes the paints that beginOutput itself causes, so the count below covers only the
        // moves.
        QCoreApplication::processEvents();
        paints.values.clear();
        for (int v = 1; v <= 1000; ++v)
            bar->setValue(v);
        // No processEvents call here: within an output, the thousand moves alone may cause at most
        // 20 paints.
        QVERIFY2(paints.values.size() <= 20, qPrintable(QString::number(paints.values.size())));
        QVERIFY(!paints.values.isEmpty());
        QCOMPARE(paints.values.last(), 1000);
        // A bar left with updates disabled would miss later repaints.
        QVERIFY(bar->updatesEnabled());
        w.reject();
    }
};

// QTEST_MAIN builds a full application object, which the widgets and the exposed-window wait need.
QTEST_MAIN(TestOutputWindow)
#include "tst_outputwindow.moc"
