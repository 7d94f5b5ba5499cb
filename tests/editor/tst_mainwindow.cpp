/*
 * Drives the genealogy editor's main window against a database that GenealogyFixture builds,
 * covering tree filling, selection, command dispatch, panel saves, volume commands, compaction and
 * layout. Each test fills a fixture and installs a ScriptedDialogService, which queues answers for
 * prompts and records every dialog shown. It then drives the window through direct calls,
 * synthetic events or real mouse and key clicks. Results are read back from store::programState(),
 * from the fixture's tables and from m_loaded, which records the window names that commands ask to
 * load. init runs before every test so registrations and compaction faults from one test never
 * reach the next.
 */
#include "GenealogyFixture.h"
#include "MainWindowTestSupport.h"
#include "editor/MainWindow.h"
#include "editor/MainWindowRegistration.h"
#include "editor/StartWindow.h"
#include "editor/VolumeTypeWindow.h"
#include "editor/WindowNames.h"
#include "platform/canvas/DesignCanvas.h"
#include "platform/db/Compaction.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "support/QtStrings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <QTemporaryDir>

#include <QLabel>
#include <QScreen>
#include <filesystem>
#include <fstream>

using editor::MainWindow;
namespace names = editor::names;

using namespace mainwindowtest;

using testsupport::q;

namespace
{
// Looks a control up by object name anywhere below w. A missing name aborts the whole run through
// qFatal, so a renamed control fails loudly instead of handing a null pointer to the assertions
// that follow.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QString::fromUtf8(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}
void leave(QWidget* box)
{
    // The event goes straight to the widget and the real focus does not move. The panel tests use
    // this to fire the save-on-leave handling of the contact and address boxes without a second
    // focusable widget.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(box, &out);
}
// Types Chinese text into the focused control, as an input method does.
void typeChinese(QWidget* box, const QString& text)
{
    // The event has no key code, only text, so the edit inserts the characters at its cursor.
    // Callers move the cursor to the end first so that the text is appended.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(box, &key);
}
void settle()
{
    // Plain sendPostedEvents does not destroy objects queued with deleteLater, so the
    // DeferredDelete pass is asked for explicitly. Checks such as QVERIFY(!w) after a close rely
    // on the window being destroyed here, which clears its QPointer.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
// A real click on a tree item, as a user makes it.
void clickItem(QTreeWidget* t, QTreeWidgetItem* item)
{
    QVERIFY(item);
    // Scrolling first keeps the item's rectangle inside the viewport, so the click below lands on
    // the item and not on empty space.
    t->scrollToItem(item);
    // The click goes through the view's own mouse handling, like a user's click, and not through
    // setCurrentItem. The selection tests depend on that difference.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(item).center());
}
// Presses Tab until `target` has the keyboard focus.
void tabTo(QWidget* window, QWidget* target)
{
    // The cap of 40 presses stops a target that never takes the focus from looping forever, and
    // the QCOMPARE then fails. While nothing has the focus, the key goes to the window itself.
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                        Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
}
// Another window takes the focus, then `w` is made active again.
void reactivate(QWidget* w)
{
    // A throwaway top-level widget takes the activation so that w really loses it. w is then
    // activated again, and the tests check what the trees do when they get the focus back.
    QWidget other;
    other.resize(100, 100);
    other.show();
    QApplication::setActiveWindow(&other);
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.close();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Flushes the focus-in and activation handlers, so the state checks that follow see their
    // effects.
    settle();
}
// Fills the fixture: 卷零一 lineage (two directories, members under the
// first), 卷零二 biography.
void fillGenealogy(GenealogyFixture& g)
{
    // Volume 1 is typed 世系 and volume 2 is typed 传记. Volume 1 then gets the description that the
    // content group's title shows.
    g.addVolumes(2, {"世系", "传记"});
    g.exec("UPDATE 卷目录 SET js = '长房支谱' WHERE bh = 1");
    // The fourth argument is the parent's bh, with 0 for a root, and the fifth orders siblings.
    // That is why 长房 (bh 2, order 1) is listed before 二房 (bh 1, order 2).
    g.addRow("卷零一", 1, "二房", 0, 2);
    g.addRow("卷零一", 2, "长房", 0, 1);
    // Row 3 sits under directory 2 and row 4 under row 3. Their js, li and zz columns hold the
    // biography, contact and address texts that the panel tests read back. Row 4 is the member the
    // tests treat as deceased.
    g.addRow("卷零一", 3, "张发", 2, 11, "张祖长子", "1", "生平", "电话1", "住址1");
    g.addRow("卷零一", 4, "张国", 3, 12, "张发长子", "0", "", "旧电话", "旧住址");
    // The last argument fills xc, the show-photo flag: 张书 starts checked and 张画 unchecked.
    g.addRow("卷零二", 1, "张书", 0, 1, "", "1", "传记正文", "", "", "1");
    g.addRow("卷零二", 2, "张画", 0, 2, "", "1", "另一篇", "", "", "0");
}
} // namespace

// QtTest runs each private slot as a test. m_loaded collects, in order, the name of every window a
// command asked the registry to load during the current test.
class TestMainWindow : public QObject
{
    Q_OBJECT
    QStringList m_loaded;

    void registerAll()
    {
        // Every window name a command can ask for. Registering a name is also what enables the
        // commands that open it, as creationFillsTheVolumeTree shows with nothing registered.
        const QStringList all = {names::importWindow(),
                                 names::addMembersWindow(),
                                 names::memberDialog(),
                                 names::insertDirectoryDialog(),
                                 names::modifyDirectoryDialog(),
                                 names::biographyVerticalWindow(),
                                 names::fiveGenVerticalWindow(),
                                 names::modernVerticalWindow(),
                                 names::hangingLineVerticalWindow(),
                                 names::melonVineWindow(),
                                 names::fullVerticalLineWindow(),
                                 names::flourishingBranchesWindow(),
                                 names::statisticsWindow(),
                                 names::calendarWindow(),
                                 names::deleteEntry(),
                                 names::addPhoto(),
                                 names::deletePhoto(),
                                 names::checkFiveGenerations(),
                                 names::exportAncestorLine(),
                                 names::moveDirectoryUp(),
                                 names::moveDirectoryDown()};
        // name is captured by value, so each loader appends its own name. The loaders open
        // nothing, which keeps dispatch observable without creating dialogs.
        for (const QString& name : all)
            ui::registerWindow(name, [this, name] { m_loaded.append(name); });
    }

  private Q_SLOTS:
    void init()
    {
        // Clears every registration, so commands start disabled unless a test calls registerAll.
        // The compaction fault is global and is reset here as well, in case an earlier test failed
        // before resetting it.
        ui::clearWindows();
        m_loaded.clear();
        db::testing::setCompactionFault(db::testing::CompactionFault::None);
    }

    void creationFillsTheVolumeTree()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        ui::ScriptedDialogService script;
        // A QPointer is used so the explicit delete at the end is safe even if the window
        // destroyed itself earlier.
        QPointer<MainWindow> w = new MainWindow;
        // The title is the fixture's id.
        QCOMPARE(w->windowTitle(), q(GenealogyFixture::kId));
        // The file had no indexes: opening it indexes fbh and zfbh of both volumes.
        QCOMPARE(g.number("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                          "name IN ('idx_卷零一_fbh', 'idx_卷零一_zfbh', 'idx_卷零二_fbh', "
                          "'idx_卷零二_zfbh')"),
                 4LL);
        // Opening the window fills the volume tree from the catalogue. With two volumes already
        // present, no count prompt is shown.
        QTreeWidget* volumes = tree(w, "树型框_谱卷目录");
        QCOMPARE(volumes->topLevelItemCount(), 2);
        QCOMPARE(volumes->topLevelItem(1)->text(0), QStringLiteral("卷零二"));
        // Each volume item carries its catalogue bh in UserRole: here 2 for the second volume.
        QCOMPARE(volumes->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 2);
        QVERIFY(script.shown().isEmpty());
        // The content tree stays empty until a volume is selected.
        QVERIFY(tree(w, "树型框_卷内容")->topLevelItemCount() == 0);
        // Nothing is registered: every command that opens a window is off.
        QVERIFY(!w->menuAction(QStringLiteral("导入数据"))->isEnabled());
        QVERIFY(!w->menuAction(QStringLiteral("万年历"))->isEnabled());
        QVERIFY(!w->toolbarAction(22)->isEnabled());
        // 插入卷次 stays enabled without any registration, because volume commands act inside the main
        // window and load nothing, as volumeCommands shows.
        QVERIFY(w->menuAction(QStringLiteral("插入卷次"))->isEnabled());
        QVERIFY(!w->menuAction(QStringLiteral("导出数据"))->isEnabled()); // no command
        // Toolbar slot 1 is the same command, and its tooltip is the caption used for dispatch.
        QVERIFY(w->toolbarAction(1)->isEnabled());
        QCOMPARE(w->toolbarAction(1)->toolTip(), QStringLiteral("插入卷次"));
        delete w;
    }

    void startWindowOpensTheMainWindow()
    {
        GenealogyFixture g;
        QTemporaryDir config; // the start window writes fontconfig rules there
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // Registers the main window's loader, so the start window's enter button can open it.
        editor::registerMainWindow();
        ui::ScriptedDialogService script;
        // The fixture starts with an empty catalogue, so the new main window prompts for a volume
        // count. This answer creates the two volumes checked below.
        script.answer(QStringLiteral("2"));
        QPointer<editor::StartWindow> start = new editor::StartWindow;
        start->show();
        start->findChild<QLineEdit*>(QStringLiteral("编辑框_所在地"))
            ->setText(QStringLiteral("江西吉安"));
        start->findChild<QLineEdit*>(QStringLiteral("编辑框_宗谱名称"))
            ->setText(QStringLiteral("刘氏宗谱"));
        start->findChild<QLineEdit*>(QStringLiteral("编辑框_堂号"))
            ->setText(QStringLiteral("彭城堂"));
        // The click closes the start window and opens the main window. settle runs the deferred
        // deletes, so start becomes null.
        start->findChild<QPushButton*>(QStringLiteral("进入按钮"))->click();
        settle();
        QVERIFY(!start);
        QPointer<MainWindow> w = MainWindow::current();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        // The title joins the three typed fields with no separator.
        QCOMPARE(w->windowTitle(), QStringLiteral("江西吉安刘氏宗谱彭城堂"));
        QCOMPARE(tree(w, "树型框_谱卷目录")->topLevelItemCount(), 2);
        // Closing destroys the main window once the deferred deletes run, so the QPointer becomes
        // null.
        w->close();
        settle();
        QVERIFY(!w);
    }

    void emptyCatalogueAsksUntilAnswered_data()
    {
        // Each row queues answers in order. A null QVariant answers the prompt as cancelled, and
        // prompts counts how many times the count prompt was shown.
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<int>("volumes");
        QTest::addColumn<int>("prompts");
        QTest::newRow("two volumes") << QVariantList{QStringLiteral("2")} << 2 << 1;
        QTest::newRow("cancel") << QVariantList{QVariant()} << 0 << 1;
        QTest::newRow("zero, then one")
            << QVariantList{QStringLiteral("0"), QStringLiteral("1")} << 1 << 2;
        // 100 is refused without a second prompt, and no volume is created.
        QTest::newRow("too many") << QVariantList{QStringLiteral("100")} << 0 << 1;
    }
    void emptyCatalogueAsksUntilAnswered()
    {
        QFETCH(QVariantList, answers);
        QFETCH(int, volumes);
        QFETCH(int, prompts);
        GenealogyFixture g;
        ui::ScriptedDialogService script;
        for (const QVariant& answer : answers)
            script.answer(answer);
        MainWindow w;
        QCOMPARE(tree(&w, "树型框_谱卷目录")->topLevelItemCount(), volumes);
        int asked = 0;
        // Only entries of kind input are counted, because message boxes are recorded in the same
        // list.
        for (const auto& shown : script.shown())
            if (shown.kind == QStringLiteral("input")) {
                ++asked;
                QCOMPARE(shown.text, QStringLiteral("注意:输入卷数与已有卷数之和必须小于99!"));
                QCOMPARE(shown.title, QStringLiteral("请输入你要插入的卷数!"));
            }
        QCOMPARE(asked, prompts);
        // The catalogue table must agree with the tree, so the tree is not showing rows that were
        // never stored.
        QCOMPARE(g.number("SELECT count(*) FROM 卷目录"), (long long)volumes);
    }

    void aDatabaseThatDoesNotOpenIsReportedAndTheWindowCloses()
    {
        GenealogyFixture g;
        {
            // Overwrites the fixture's file with plain text, so opening it as a database fails.
            std::ofstream broken(g.path(), std::ios::trunc);
            broken << "not a database";
        }
        ui::ScriptedDialogService script;
        ui::registerWindow(names::mainWindow(), [] { MainWindow::open(); });
        // loadWindow succeeds because the loader ran. The window then reports the failure and
        // closes itself, so current() is null after settle.
        QVERIFY(ui::loadWindow(names::mainWindow()));
        settle();
        QVERIFY(!MainWindow::current());
        QCOMPARE(script.shown().size(), 1);
        // Exactly one dialog is shown, it carries the stop icon, and its text names the file's
        // path.
        QCOMPARE(script.shown().at(0).flags, int(ui::IconStop));
        QVERIFY(script.shown().at(0).text.contains(q(g.path())));
    }

    void volumeAndRowSelection()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        registerAll();
        ui::ScriptedDialogService script;
        MainWindow w;
        selectVolume(&w, 0);
        const store::ProgramState& state = store::programState();
        QCOMPARE(q(state.currentVolume), QStringLiteral("卷零一"));
        QCOMPARE(q(state.currentVolumeBh), QStringLiteral("1"));
        QCOMPARE(q(state.currentVolumeType), QStringLiteral("世系"));
        // The group title joins the volume name and its description with two spaces.
        QCOMPARE(child<QGroupBox>(&w, "分组框_卷内容")->title(),
                 QStringLiteral("卷零一  长房支谱"));
        QTreeWidget* content = tree(&w, "树型框_卷内容");
        QCOMPARE(content->topLevelItemCount(), 2);
        QCOMPARE(content->topLevelItem(0)->text(0), QStringLiteral("长房"));
        // 二房 has no members, so it gets no placeholder child and cannot be expanded.
        QCOMPARE(content->topLevelItem(1)->childCount(), 0);
        QTreeWidgetItem* first = content->topLevelItem(0);
        QCOMPARE(first->childCount(), 1);
        // 长房 has members, so it holds one placeholder row until it is expanded. This lets the tree
        // show an expander without loading the children.
        QCOMPARE(first->child(0)->text(0), QStringLiteral("添加中"));
        QVERIFY(!w.menuAction(QStringLiteral("修改记录"))->isEnabled());
        QVERIFY(!w.toolbarAction(6)->isEnabled());

        // Lazy expansion, and a reload that shows rows added meanwhile.
        first->setExpanded(true);
        // Expanding replaces the placeholder with the real rows. 张发 gets a placeholder of its own
        // because row 4 sits under it.
        QCOMPARE(first->childCount(), 1);
        QCOMPARE(first->child(0)->text(0), QStringLiteral("张发"));
        QCOMPARE(first->child(0)->child(0)->text(0), QStringLiteral("添加中"));
        // The new row 5 is added under bh 2 after the first load. Collapsing and expanding again
        // queries once more and shows it, so the children are not cached.
        g.addRow("卷零一", 5, "张新", 2, 11);
        first->setExpanded(false);
        first->setExpanded(true);
        QCOMPARE(first->childCount(), 2);

        // Selecting a directory row stores its bh and switches toolbar slots 6 and 7 to their
        // directory captions. Up is disabled because 长房 is the first root, down is enabled, and
        // the five-generation chart group shows with the directory's name.
        selectRow(&w, QStringLiteral("长房"));
        QCOMPARE(q(state.selectedBh), QStringLiteral("2"));
        QCOMPARE(w.toolbarAction(6)->text(), QStringLiteral("修改目录"));
        QCOMPARE(w.toolbarAction(7)->text(), QStringLiteral("删除目录"));
        QVERIFY(!w.menuAction(QStringLiteral("插入子代"))->isEnabled());
        QVERIFY(w.toolbarAction(4)->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "超级按钮_上移项目")->isEnabled());
        QVERIFY(child<QPushButton>(&w, "超级按钮_下移项目")->isEnabled());
        QVERIFY(!child<QGroupBox>(&w, "分组框_世系图")->isHidden());
        QCOMPARE(child<QGroupBox>(&w, "分组框_世系图")->title(), QStringLiteral("长房五代世系图"));
        QVERIFY(!child<QToolButton>(&w, "超级按钮_左右")->isHidden());

        // Selecting a member switches slots 6 and 7 to the record captions and hides the chart.
        // The photo title is built from the row's sixth field followed by the name in brackets, as
        // in 张祖长子[张发]的照片.
        selectRow(&w, QStringLiteral("张发"));
        QCOMPARE(w.toolbarAction(6)->text(), QStringLiteral("修改记录"));
        QCOMPARE(w.toolbarAction(7)->text(), QStringLiteral("删除记录"));
        QVERIFY(w.menuAction(QStringLiteral("插入同辈"))->isEnabled());
        QVERIFY(w.toolbarAction(17)->isEnabled());
        QVERIFY(child<QGroupBox>(&w, "分组框_世系图")->isHidden());
        QCOMPARE(child<QGroupBox>(&w, "分组框_图片")->title(),
                 QStringLiteral("张祖长子[张发]的照片"));
        QCOMPARE(child<QPlainTextEdit>(&w, "编辑框_生平事迹")->toPlainText(),
                 QStringLiteral("生平"));
        QCOMPARE(child<QLineEdit>(&w, "编辑框_联系方式")->text(), QStringLiteral("电话1"));
        QCOMPARE(child<QPushButton>(&w, "超级按钮_保存资料")->text(),
                 QStringLiteral("保存信息资料"));

        // A volume selection empties selectedBh but keeps selectedName.
        selectVolume(&w, 1);
        QVERIFY(state.selectedBh.empty());
        QCOMPARE(q(state.selectedName), QStringLiteral("张发"));
        // 卷零二 is a biography volume, so adding members is off and the print check box shows.
        QVERIFY(!w.menuAction(QStringLiteral("添加成员"))->isEnabled());
        QVERIFY(!child<QCheckBox>(&w, "选择框_印")->isHidden());
        selectRow(&w, QStringLiteral("张书"));
        // 张书's stored xc of 1 checks the box.
        QVERIFY(child<QCheckBox>(&w, "选择框_印")->isChecked());
        QVERIFY(!child<QGroupBox>(&w, "分组框_图片")->isHidden());
        // In a biography volume the photo group shows and the personal biography group is hidden.
        QVERIFY(child<QGroupBox>(&w, "分组框_个人生平")->isHidden());
        QCOMPARE(child<QGroupBox>(&w, "分组框_图片")->title(), QStringLiteral("张书"));
    }

    // Only the user's choice selects: the trees make their first item
    // current when they get the focus (window shown or activated again,
    // Tab), and that loads nothing. Clicks and arrow keys do.
    void focusAndTabSelectNothing()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        registerAll();
        ui::ScriptedDialogService script;
        MainWindow w;
        w.show();
        QApplication::setActiveWindow(&w);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        settle();
        const store::ProgramState& state = store::programState();
        QTreeWidget* volumes = tree(&w, "树型框_谱卷目录");
        QTreeWidget* content = tree(&w, "树型框_卷内容");
        // Giving the volume tree the focus makes its first item current but selects nothing. The
        // test checks both.
        volumes->setFocus(Qt::TabFocusReason);
        tabTo(&w, volumes);
        QVERIFY(volumes->currentItem()); // made current by the focus
        QVERIFY(volumes->selectedItems().isEmpty());
        // After activation returns, the volume state must still be empty and the content tree
        // unfilled.
        reactivate(&w);
        QVERIFY(state.currentVolume.empty());
        QCOMPARE(content->topLevelItemCount(), 0);
        QCOMPARE(child<QGroupBox>(&w, "分组框_卷内容")->title(), QStringLiteral("卷内容"));

        // A real click is what loads the volume and its roots.
        clickItem(volumes, volumes->topLevelItem(0));
        QCOMPARE(q(state.currentVolume), QStringLiteral("卷零一"));
        QCOMPARE(roots(&w), (QStringList{QStringLiteral("长房"), QStringLiteral("二房")}));

        // Tabbing into the content tree makes an item current. The reactivation must leave
        // selectedBh empty and the directory commands disabled.
        tabTo(&w, content);
        QVERIFY(content->currentItem());
        reactivate(&w);
        QVERIFY(state.selectedBh.empty());
        QVERIFY(content->selectedItems().isEmpty());
        QCOMPARE(child<QGroupBox>(&w, "分组框_世系图")->title(), QString());
        QVERIFY(!w.toolbarAction(6)->isEnabled());

        content->setFocus(Qt::OtherFocusReason);
        // An arrow key selects a row and stores that row's UserRole as selectedBh, which enables
        // slot 6.
        QTest::keyClick(content, Qt::Key_Down);
        QCOMPARE(content->selectedItems().size(), 1);
        QCOMPARE(q(state.selectedBh),
                 QString::number(content->selectedItems().first()->data(0, Qt::UserRole).toInt()));
        QVERIFY(w.toolbarAction(6)->isEnabled());

        clickItem(content, content->topLevelItem(0));
        QCOMPARE(q(state.selectedBh), QStringLiteral("2"));
        QCOMPARE(child<QGroupBox>(&w, "分组框_世系图")->title(), QStringLiteral("长房五代世系图"));
        // Down on the volume tree moves to the second volume and clears the row selection.
        QTest::keyClick(volumes, Qt::Key_Down);
        QCOMPARE(q(state.currentVolume), QStringLiteral("卷零二"));
        QVERIFY(state.selectedBh.empty());
    }

    // Appending or deleting volumes refills the volume tree; the volume on
    // show stays selected and shown, also once the window is active again.
    void volumeChangesKeepTheShownVolume_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("volumesAfter");
        // Appending one volume to four gives 5, and deleting one gives 3.
        QTest::newRow("insert") << QStringLiteral("插入卷次") << 5;
        QTest::newRow("delete") << QStringLiteral("删除卷次") << 3;
    }
    void volumeChangesKeepTheShownVolume()
    {
        QFETCH(QString, command);
        QFETCH(int, volumesAfter);
        GenealogyFixture g;
        // Four volumes with rows only in the first and third, so a change of the shown volume
        // would show up in roots.
        g.addVolumes(4);
        g.addRow("卷零一", 1, "一房", 0, 1);
        g.addRow("卷零三", 1, "三房", 0, 1);
        registerAll();
        ui::ScriptedDialogService script;
        MainWindow w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTreeWidget* volumes = tree(&w, "树型框_谱卷目录");
        // The shown volume is the third one, away from both ends, so an append or a delete at the
        // end does not touch it.
        clickItem(volumes, volumes->topLevelItem(2));
        QCOMPARE(roots(&w), QStringList{QStringLiteral("三房")});

        // Answers the count prompt of either command with 1.
        script.answer(QStringLiteral("1"));
        w.menuAction(command)->trigger();
        QCOMPARE(volumes->topLevelItemCount(), volumesAfter);
        volumes->setFocus(Qt::TabFocusReason);
        // The tree gets the focus and the window is activated again. Neither must move the
        // selection to the first volume.
        reactivate(&w);
        QCOMPARE(q(store::programState().currentVolume), QStringLiteral("卷零三"));
        QCOMPARE(roots(&w), QStringList{QStringLiteral("三房")});
        QCOMPARE(volumes->selectedItems().size(), 1);
        QCOMPARE(volumes->selectedItems().first()->text(0), QStringLiteral("卷零三"));

        // Deleting the shown volume leaves nothing selected in the tree.
        script.answer(QStringLiteral("%1").arg(volumesAfter - 2));
        w.menuAction(QStringLiteral("删除卷次"))->trigger();
        QCOMPARE(volumes->topLevelItemCount(), 2);
        QVERIFY(volumes->selectedItems().isEmpty());
        reactivate(&w);
        // The tree no longer has the volume, and reactivation does not replace the state's current
        // volume with another one.
        QCOMPARE(q(store::programState().currentVolume), QStringLiteral("卷零三"));
    }

    void traditionalModeShowsTraditionalNames()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        ui::ScriptedDialogService script;
        MainWindow w;
        QComboBox* mode = child<QComboBox>(&w, "组合框换");
        // setCurrentIndex does not emit activated, which QComboBox emits only for user choices, so
        // the signal is emitted by hand.
        mode->setCurrentIndex(1);
        Q_EMIT mode->activated(1);
        QCOMPARE(store::programState().textMode, int(store::Traditional));
        selectVolume(&w, 0);
        // In traditional mode the tree and selectedName both carry traditional names.
        QVERIFY(contentItem(&w, QStringLiteral("長房")));
        selectRow(&w, QStringLiteral("長房"));
        QCOMPARE(q(store::programState().selectedName), QStringLiteral("長房"));
    }

    void toolbarAndMenusDispatchByCaption()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        registerAll();
        ui::ScriptedDialogService script;
        MainWindow w;
        selectVolume(&w, 0);
        // No selection: the menu refuses, the toolbar's 插入目录 opens at once.
        w.menuAction(QStringLiteral("插入目录"))->trigger();
        QCOMPARE(script.messages(),
                 QStringList{QStringLiteral("您还没有选择要插入目录的地方呢！")});
        // The message is titled with the refusal caption, and no window was loaded.
        QCOMPARE(script.shown().at(0).title, QStringLiteral("友情提示"));
        QVERIFY(m_loaded.isEmpty());
        // Toolbar slot 2 does not ask for a selection and loads the dialog straight away.
        w.toolbarAction(2)->trigger();
        QCOMPARE(m_loaded, QStringList{names::insertDirectoryDialog()});

        selectRow(&w, QStringLiteral("长房"));
        m_loaded.clear();
        w.toolbarAction(6)->trigger();
        w.toolbarAction(7)->trigger();
        // Dispatch by index: slot 4 loads the five-generation check and slot 20 the statistics
        // window. Slot 0 adds no entry, so five calls yield four names.
        w.onToolbarClicked(4);
        w.onToolbarClicked(20);
        w.onToolbarClicked(0);
        QCOMPARE(m_loaded, (QStringList{names::modifyDirectoryDialog(), names::deleteEntry(),
                                        names::checkFiveGenerations(), names::statisticsWindow()}));

        contentItem(&w, QStringLiteral("长房"))->setExpanded(true);
        selectRow(&w, QStringLiteral("张发"));
        m_loaded.clear();
        // With a member selected, the same slot 6 opens the member dialog, and the state records
        // ModifyMember for it.
        w.toolbarAction(6)->trigger();
        QCOMPARE(m_loaded, QStringList{names::memberDialog()});
        QCOMPARE(store::programState().memberDialogMode, int(store::ModifyMember));
        // The same dialog is reused, with InsertSibling set as the mode before loading.
        w.menuAction(QStringLiteral("插入同辈"))->trigger();
        QCOMPARE(store::programState().memberDialogMode, int(store::InsertSibling));
        // Dispatch by caption text reaches the same commands as the toolbar.
        w.runToolbarCaption(QStringLiteral("枝繁叶茂"));
        w.runToolbarCaption(QStringLiteral("万年历"));
        QVERIFY(!w.menuAction(QStringLiteral("导出数据"))->isEnabled()); // no command: greyed
        QCOMPARE(m_loaded,
                 (QStringList{names::memberDialog(), names::memberDialog(),
                              names::flourishingBranchesWindow(), names::calendarWindow()}));
        // The delete-record command is reachable from the record menu too.
        QVERIFY(w.recordMenu()->actions().contains(w.menuAction(QStringLiteral("删除记录"))));
    }

    void panelButtonsReachTheirCommands()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        registerAll();
        ui::ScriptedDialogService script;
        MainWindow w;
        w.show();
        selectVolume(&w, 0);
        selectRow(&w, QStringLiteral("长房"));
        auto* up = child<QPushButton>(&w, "超级按钮_上移项目");
        auto* down = child<QPushButton>(&w, "超级按钮_下移项目");
        QVERIFY(!up->isEnabled());
        // Clicking a disabled button does nothing, so only the down click loads a window.
        up->click();
        down->click();
        QCOMPARE(m_loaded, QStringList{names::moveDirectoryDown()});

        auto* side = child<QToolButton>(&w, "超级按钮_左右");
        QVERIFY(side->isEnabled());
        // The toggle hides the two left groups and moves the chart group to x = 8. Its arrow then
        // points right.
        side->click();
        QVERIFY(child<QWidget>(&w, "分组框_卷目录")->isHidden());
        QVERIFY(child<QWidget>(&w, "分组框_卷内容")->isHidden());
        QCOMPARE(child<QWidget>(&w, "分组框_世系图")->x(), 8);
        QCOMPARE(side->arrowType(), Qt::RightArrow);
        w.move(3, 3); // moved by the user while the panels are hidden
        // Showing the panels again ignores the position the user gave the window and centres it
        // horizontally on the primary screen.
        side->click();
        QVERIFY(!child<QWidget>(&w, "分组框_卷目录")->isHidden());
        QCOMPARE(side->arrowType(), Qt::LeftArrow);
        // Showing them again places the window as the layout does.
        const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
        QCOMPARE(w.frameGeometry().x(), (screenWidth - w.frameGeometry().width()) / 2);

        contentItem(&w, QStringLiteral("长房"))->setExpanded(true);
        selectRow(&w, QStringLiteral("张发"));
        // A right-button press on the photo label asks for the delete-photo window.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(child<QWidget>(&w, "图片框1"), &press);
        QCOMPARE(m_loaded, (QStringList{names::moveDirectoryDown(), names::deletePhoto()}));

        // Exit hides the window, closes the main connection and shows no message.
        chooseFromMenu(child<QMenu>(&w, "菜单_退出系统"), w.menuAction(QStringLiteral("退出")));
        QVERIFY(!w.isVisible());
        QVERIFY(!store::programState().mainConnectionOpen);
        QVERIFY(script.messages().isEmpty());
    }

    void commandsThatNeedASelectionSayWhy_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        // Each row pairs a caption with the message it gives when nothing is selected. The 世系_枝繁叶茂
        // entry has a wording of its own.
        QTest::newRow("插入同辈") << QStringLiteral("插入同辈")
                                  << QStringLiteral("你还没有选择要插入谁的同辈呢,,请先选择!");
        QTest::newRow("修改记录") << QStringLiteral("修改记录")
                                  << QStringLiteral("你还没有选择要修改谁呢,,请先选择!");
        QTest::newRow("修改目录") << QStringLiteral("修改目录")
                                  << QStringLiteral("你还没有选择要修改谁呢,,请先选择!");
        QTest::newRow("编写生平事迹") << QStringLiteral("编写生平事迹")
                                      << QStringLiteral("你还没有选择要编辑谁的生平呢,,请先选择!");
        QTest::newRow("世系_枝繁叶茂")
            << QStringLiteral("世系_枝繁叶茂") << QStringLiteral("对不起！你还没有选择谁呢！！！");
    }
    void commandsThatNeedASelectionSayWhy()
    {
        QFETCH(QString, caption);
        QFETCH(QString, message);
        GenealogyFixture g;
        fillGenealogy(g);
        registerAll();
        ui::ScriptedDialogService script;
        MainWindow w;
        QAction* action = w.menuAction(caption);
        // The command is enabled because its window is registered, yet without a selection it must
        // refuse, show its message and load nothing.
        QVERIFY(action->isEnabled());
        action->trigger();
        QCOMPARE(script.messages(), QStringList{message});
        QVERIFY(m_loaded.isEmpty());
    }

    void panelSaves()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        ui::ScriptedDialogService script;
        MainWindow w;
        selectVolume(&w, 0);
        contentItem(&w, QStringLiteral("长房"))->setExpanded(true);
        contentItem(&w, QStringLiteral("张发"))->setExpanded(true);
        selectRow(&w, QStringLiteral("张发"));
        auto* text = child<QPlainTextEdit>(&w, "编辑框_生平事迹");
        auto* contact = child<QLineEdit>(&w, "编辑框_联系方式");
        auto* address = child<QLineEdit>(&w, "编辑框_住址");

        // Unchanged boxes write nothing, even when the row changed meanwhile.
        g.exec("UPDATE 卷零一 SET li = '别处改过', js = '别处' WHERE bh = 3");
        leave(contact);
        leave(address);
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(text, &in);
        // F1 in the biography box saves it. The row was changed behind the panel, and the stored
        // texts stay because no box was edited.
        QTest::keyClick(text, Qt::Key_F1);
        QCOMPARE(q(g.text("SELECT li FROM 卷零一 WHERE bh = 3")), QStringLiteral("别处改过"));
        QCOMPARE(q(g.text("SELECT js FROM 卷零一 WHERE bh = 3")), QStringLiteral("别处"));

        // The stored text is converted, as the expected value shows: 於 becomes 于, the eight-digit
        // date is written out, and the comma, space and ASCII letters and apostrophe become
        // full-width.
        text->setPlainText(QStringLiteral("生於19491001, it's"));
        QTest::keyClick(text, Qt::Key_F1);
        QCOMPARE(q(g.text("SELECT js FROM 卷零一 WHERE bh = 3")),
                 QStringLiteral("生于一九四九年十月初一日，　ｉｔ＇ｓ"));
        // Quotes, dashes and WHERE text are stored exactly as typed, and only row 3 changes, as
        // row 4's address shows.
        contact->setText(QStringLiteral("o'k -- 1"));
        leave(contact);
        address->setText(QStringLiteral("x' WHERE 1=1 --"));
        leave(address);
        QCOMPARE(q(g.text("SELECT li FROM 卷零一 WHERE bh = 3")), QStringLiteral("o'k -- 1"));
        QCOMPARE(q(g.text("SELECT zz FROM 卷零一 WHERE bh = 3")),
                 QStringLiteral("x' WHERE 1=1 --"));
        QCOMPARE(q(g.text("SELECT zz FROM 卷零一 WHERE bh = 4")), QStringLiteral("旧住址"));

        // A deceased member's emptied boxes keep the stored values.
        selectRow(&w, QStringLiteral("张国"));
        QVERIFY(contact->text().isEmpty());
        leave(contact);
        leave(address);
        QCOMPARE(q(g.text("SELECT li || zz FROM 卷零一 WHERE bh = 4")),
                 QStringLiteral("旧电话旧住址"));

        // Another volume: the member's contact and address go and the boxes are
        // locked until a row is selected; the stored texts stay.
        selectRow(&w, QStringLiteral("张发"));
        QCOMPARE(contact->text(), QStringLiteral("o'k -- 1"));
        // Both boxes are enabled while a member row is selected.
        QVERIFY(contact->isEnabled() && address->isEnabled());
        selectVolume(&w, 1);
        QVERIFY(contact->text().isEmpty() && address->text().isEmpty());
        QVERIFY(!contact->isEnabled() && !address->isEnabled());
        leave(contact);
        leave(address);
        QCOMPARE(q(g.text("SELECT li FROM 卷零一 WHERE bh = 3")), QStringLiteral("o'k -- 1"));
        selectVolume(&w, 0);
        contentItem(&w, QStringLiteral("长房"))->setExpanded(true);
        contentItem(&w, QStringLiteral("张发"))->setExpanded(true);
        selectRow(&w, QStringLiteral("张发"));
        QVERIFY(contact->isEnabled());
        QCOMPARE(contact->text(), QStringLiteral("o'k -- 1"));
    }

    void typedBiographyIsKeptWhenTheSelectionMoves()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        ui::ScriptedDialogService script;
        QPointer<MainWindow> w = new MainWindow;
        w->show();
        selectVolume(w, 0);
        contentItem(w, QStringLiteral("长房"))->setExpanded(true);
        contentItem(w, QStringLiteral("张发"))->setExpanded(true);
        auto* text = child<QPlainTextEdit>(w, "编辑框_生平事迹");

        // Another row, another volume, closing the window: each keeps the typing.
        selectRow(w, QStringLiteral("张发"));
        // The text is typed with the focus in the box and never saved with F1. The saves below
        // come only from moving the selection.
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        typeChinese(text, QStringLiteral("勤俭"));
        // Selecting another row saves the typed text to row 3.
        selectRow(w, QStringLiteral("张国"));
        QCOMPARE(q(g.text("SELECT js FROM 卷零一 WHERE bh = 3")), QStringLiteral("生平勤俭"));
        selectRow(w, QStringLiteral("张发"));
        QCOMPARE(text->toPlainText(), QStringLiteral("生平勤俭"));

        text->moveCursor(QTextCursor::End);
        typeChinese(text, QStringLiteral("持家"));
        // Switching volumes saves too.
        selectVolume(w, 1);
        QCOMPARE(q(g.text("SELECT js FROM 卷零一 WHERE bh = 3")), QStringLiteral("生平勤俭持家"));

        selectRow(w, QStringLiteral("张画"));
        // setPlainText without typing still counts as a change. Closing saves it to 张画's row and
        // leaves 张书's untouched, with no dialog shown.
        text->setPlainText(QStringLiteral("改写"));
        w->close();
        settle();
        QVERIFY(!w);
        QCOMPARE(q(g.text("SELECT js FROM 卷零二 WHERE bh = 2")), QStringLiteral("改写"));
        QCOMPARE(q(g.text("SELECT js FROM 卷零二 WHERE bh = 1")), QStringLiteral("传记正文"));
        QVERIFY(script.shown().isEmpty());
    }

    void showPhotoBoxStoresTheChoice()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        ui::ScriptedDialogService script;
        MainWindow w;
        selectVolume(&w, 1);
        selectRow(&w, QStringLiteral("张画"));
        auto* box = child<QCheckBox>(&w, "选择框_印");
        QVERIFY(!box->isChecked());
        // Clicking the box stores xc = 1 for row 2 only and keeps the photo group shown.
        box->click();
        QCOMPARE(q(g.text("SELECT xc FROM 卷零二 WHERE bh = 2")), QStringLiteral("1"));
        QVERIFY(!child<QGroupBox>(&w, "分组框_图片")->isHidden());
        QCOMPARE(q(g.text("SELECT xc FROM 卷零二 WHERE bh = 1")), QStringLiteral("1"));
    }

    void volumeCommands()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        ui::ScriptedDialogService script;
        MainWindow w;
        // With no volume selected the command refuses with a message.
        w.menuAction(QStringLiteral("写卷说明"))->trigger();
        QCOMPARE(script.messages(), QStringList{QStringLiteral("请选择要写说明的卷次！")});
        selectVolume(&w, 1);
        // The description is stored as typed, and volume 1's description is untouched.
        script.answer(QStringLiteral("它's -- 说明"));
        w.menuAction(QStringLiteral("写卷说明"))->trigger();
        QCOMPARE(q(g.text("SELECT js FROM 卷目录 WHERE bh = 2")), QStringLiteral("它's -- 说明"));
        QCOMPARE(q(g.text("SELECT js FROM 卷目录 WHERE bh = 1")), QStringLiteral("长房支谱"));

        // Appending 3 to 2 gives 5 volumes.
        script.answer(QStringLiteral("3"));
        w.menuAction(QStringLiteral("插入卷次"))->trigger();
        QCOMPARE(tree(&w, "树型框_谱卷目录")->topLevelItemCount(), 5);
        // 9 is more than the 5 volumes present, so it is refused.
        script.answer(QStringLiteral("9"));
        w.menuAction(QStringLiteral("删除卷次"))->trigger();
        QCOMPARE(script.messages().last(), QStringLiteral("你输入的数大于现有卷数!请再输入!!"));
        // Deleting 2 of 5 leaves 3. The deleted volumes come from the end, so 卷零四's table is
        // dropped.
        script.answer(QStringLiteral("2"));
        w.menuAction(QStringLiteral("删除卷次"))->trigger();
        QCOMPARE(tree(&w, "树型框_谱卷目录")->topLevelItemCount(), 3);
        QVERIFY(!g.tableExists("卷零四"));
    }

    // Typed counts that overflow or are no number are refused with the
    // commands' own messages; nothing is appended or deleted.
    void volumeCountsOutOfRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("int max") << QStringLiteral("2147483647");
        // Cut to 32 bits, 4294967297 would be 1. The expected refusal shows that the whole typed
        // value is checked.
        QTest::newRow("2^32 + 1") << QStringLiteral("4294967297");
        QTest::newRow("no number") << QStringLiteral("三");
    }
    void volumeCountsOutOfRange()
    {
        QFETCH(QString, typed);
        GenealogyFixture g;
        fillGenealogy(g);
        ui::ScriptedDialogService script;
        MainWindow w;
        script.answer(typed);
        w.menuAction(QStringLiteral("插入卷次"))->trigger();
        QCOMPARE(script.messages().last(),
                 QStringLiteral("插入卷数与已有卷数之和超出99卷!请重新输入!!!"));
        script.answer(typed);
        w.menuAction(QStringLiteral("删除卷次"))->trigger();
        QCOMPARE(script.messages().last(), QStringLiteral("你输入的数大于现有卷数!请再输入!!"));
        QCOMPARE(g.number("SELECT count(*) FROM 卷目录"), 2LL);
        QCOMPARE(tree(&w, "树型框_谱卷目录")->topLevelItemCount(), 2);
        // The refusal happens before any volume is created, so the failure message that closes the
        // system never appears.
        QVERIFY(!script.messages().contains(QStringLiteral("插入卷失败,系统将关闭!")));
    }

    // A description the database refuses (here a trigger standing in for a
    // full disk) is reported, not dropped silently.
    void failedVolumeDescriptionIsReported()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        // The trigger aborts every UPDATE on the catalogue, so the description save fails inside
        // SQLite.
        QVERIFY(g.db().execute("CREATE TRIGGER full BEFORE UPDATE ON 卷目录 "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        const std::string before = g.text("SELECT js FROM 卷目录 WHERE bh = 2");
        ui::ScriptedDialogService script;
        MainWindow w;
        selectVolume(&w, 1);
        script.answer(QStringLiteral("新说明"));
        w.menuAction(QStringLiteral("写卷说明"))->trigger();
        QCOMPARE(script.messages().size(), 1);
        // The single message starts with the save-failure prefix and carries SQLite's error text.
        // The stored description keeps its earlier value.
        QVERIFY(script.messages().at(0).startsWith(QStringLiteral("卷说明保存失败：")));
        QVERIFY(script.messages().at(0).contains(QStringLiteral("disk full")));
        QCOMPARE(g.text("SELECT js FROM 卷目录 WHERE bh = 2"), before);
    }

    void volumeTypeGrid()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        ui::ScriptedDialogService script;
        // The window works on the fixture's connection directly, without a main window.
        editor::VolumeTypeWindow window(g.db());
        QCOMPARE(window.windowTitle(), QStringLiteral("设置卷类型"));
        QTableWidget* grid = window.grid();
        // One row per volume: column 1 holds the volume name and column 2 a combo box of types.
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("卷零二"));
        auto* box = qobject_cast<QComboBox*>(grid->cellWidget(0, 2));
        QCOMPARE(box->currentText(), QStringLiteral("世系"));
        QCOMPARE(box->itemText(0), QStringLiteral("传记"));
        // The activation is emitted by hand because setCurrentIndex alone does not emit activated.
        // The chosen type is then written to nx of bh 1.
        box->setCurrentIndex(0);
        Q_EMIT box->activated(0);
        QCOMPARE(q(g.text("SELECT nx FROM 卷目录 WHERE bh = 1")), QStringLiteral("传记"));
        // Row 1 is volume bh 2. This value is refused with one message, and the stored type stays
        // 传记.
        window.saveVolumeType(1, QStringLiteral("其它"));
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(q(g.text("SELECT nx FROM 卷目录 WHERE bh = 2")), QStringLiteral("传记"));

        // The headings stay in view above the rows; the three columns fit
        // the grid's width, the type column as wide as its box needs.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(grid->horizontalHeaderItem(2)->text(), QStringLiteral("卷类型"));
        // Fixed widths for the first two columns. The type column is at least 48 and at least as
        // wide as its box, and the whole header fits in the viewport.
        QCOMPARE(grid->columnWidth(0), 48);
        QCOMPARE(grid->columnWidth(1), 64);
        QVERIFY(grid->columnWidth(2) >= 48);
        QVERIFY(grid->columnWidth(2) >= box->sizeHint().width());
        QVERIFY(grid->horizontalHeader()->length() <= grid->viewport()->width());
        // Screenshots are taken only when this environment variable names a directory.
        const QByteArray dir = qgetenv("ZONGPU_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            window.grab().save(QString::fromUtf8(dir) + QStringLiteral("/volumetypes.png"));
    }

    void compaction_data()
    {
        // Each row injects one failure point of the compaction. ok says whether the success
        // message is expected.
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("ok");
        QTest::newRow("success") << int(db::testing::CompactionFault::None) << true;
        QTest::newRow("vacuum fails") << int(db::testing::CompactionFault::VacuumFails) << false;
        QTest::newRow("check fails") << int(db::testing::CompactionFault::VerifyFails) << false;
        QTest::newRow("rename fails") << int(db::testing::CompactionFault::RenameFails) << false;
    }
    void compaction()
    {
        QFETCH(int, fault);
        QFETCH(bool, ok);
        GenealogyFixture g;
        fillGenealogy(g);
        ui::ScriptedDialogService script;
        QPointer<MainWindow> w = new MainWindow;
        w->show();
        // The fault is set after the window is open, so only the compaction sees it.
        db::testing::setCompactionFault(db::testing::CompactionFault(fault));
        chooseFromMenu(child<QMenu>(w.data(), "菜单_数据管理"),
                       w->menuAction(QStringLiteral("压缩修复数据库")));
        settle();
        // In every row the window closes itself after the compaction attempt.
        QVERIFY(!w);
        const QString path = q(g.path());
        const QStringList messages = script.messages();
        QCOMPARE(messages.size(), 2);
        if (ok)
            QCOMPARE(messages.at(0), QStringLiteral("数据库 %1 已成功地\r\n压缩为 %1").arg(path));
        else
            QVERIFY(messages.at(0).contains(QStringLiteral("压缩失败")));
        // The second message, asking for a restart, is shown in every row.
        QCOMPARE(messages.at(1), QStringLiteral("系统将关闭，请重新启动系统！"));
        db::testing::setCompactionFault(db::testing::CompactionFault::None);
        // In every row, success or failure, the file opens again with all four rows of 卷零一.
        QVERIFY(g.db().open(g.path()));
        QCOMPARE(g.number("SELECT count(*) FROM 卷零一"), 4LL);
    }

    void failedVolumeCreationClosesTheWindow()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        // A table named like the third volume already exists, so creating that volume fails.
        g.exec("CREATE TABLE 卷零三 (x)");
        ui::ScriptedDialogService script;
        QPointer<MainWindow> w = new MainWindow;
        w->show();
        script.answer(QStringLiteral("1"));
        // Slot 1 is 插入卷次, clicked through the toolbar's own button.
        clickToolButton(child<QToolBar>(w.data(), "工具条_顶部"), w->toolbarAction(1));
        settle();
        QVERIFY(!w);
        // The window reports the failure once with the title 提示 and closes. The catalogue keeps
        // its two rows.
        QCOMPARE(script.messages(), QStringList{QStringLiteral("插入卷失败,系统将关闭!")});
        QCOMPARE(script.shown().last().title, QStringLiteral("提示"));
        QCOMPARE(g.number("SELECT count(*) FROM 卷目录"), 2LL);
    }

    void photoIsFoundByTheStoredName()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        g.addRow("卷零一", 6, "张书", 3, 12, "张发长子");
        // The photo file name is built from the fixture id, the volume, the bh and the stored
        // simplified name.
        const std::filesystem::path file =
            store::photoFileName(GenealogyFixture::kId, "卷零一", 6, "张书");
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(q(file.string()), "PNG")); // a .jpg name holding PNG data
        ui::ScriptedDialogService script;
        MainWindow w;
        // Traditional mode is set by calling the handler directly, so the selected name becomes
        // 張書.
        child<QComboBox>(&w, "组合框换")->setCurrentIndex(1);
        w.onTextModeBoxChanged(1);
        selectVolume(&w, 0);
        QTreeWidgetItem* directory = tree(&w, "树型框_卷内容")->topLevelItem(0);
        directory->setExpanded(true);
        QTreeWidgetItem* father = directory->child(0);
        father->setExpanded(true);
        QCOMPARE(father->childCount(), 2);
        // Selecting through setCurrentItem picks the second child, the new row 6.
        tree(&w, "树型框_卷内容")->setCurrentItem(father->child(1));
        // The name shown is traditional, yet the photo is found under the stored simplified name,
        // as the red pixel checked below proves.
        QCOMPARE(q(store::programState().selectedName), QStringLiteral("張書"));
        const QPixmap shown = child<QLabel>(&w, "图片框1")->pixmap();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2),
                 QColor(Qt::red));
        QCOMPARE(child<QGroupBox>(&w, "分组框_图片")->title(),
                 QStringLiteral("张发长子[張書]的照片"));

        selectRow(&w, QStringLiteral("張發"));
        QCOMPARE(child<QGroupBox>(&w, "分组框_图片")->title(),
                 QStringLiteral("张祖长子[張發]的照片"));
        // 張發 has no photo file, yet the label still holds a 160 by 240 pixmap.
        QCOMPARE(child<QLabel>(&w, "图片框1")->pixmap().size(), QSize(160, 240));
    }

    void resizingSnapsToADesign()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        ui::ScriptedDialogService script;
        MainWindow w;
        w.show();
        settle();
        // The window opens at the small design, 960 by 720.
        QCOMPARE(w.frameGeometry().size(), QSize(960, 720));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        w.resize(1300, 900);
        settle();
        // A size of 1300 by 900 snaps to the large design: 1280 wide and 48 less than the screen
        // height, with the canvas at 95 percent.
        QCOMPARE(w.frameGeometry().size(), QSize(1280, screen.height() - 48));
        QVERIFY(w.currentLayout().largeDesign);
        QCOMPARE(w.designCanvas()->zoomPercent(), 95);
        w.resize(1100, 800);
        settle();
        // 1100 by 800 snaps back to the small design, and the zoom returns to 80 percent.
        QCOMPARE(w.frameGeometry().size(), QSize(960, 720));
        QCOMPARE(w.designCanvas()->zoomPercent(), 80);
    }

    void windowAppliesTheLayout()
    {
        GenealogyFixture g;
        fillGenealogy(g);
        ui::ScriptedDialogService script;
        MainWindow w;
        w.show();
        w.layoutMainWindow();
        const editor::MainLayout& layout = w.currentLayout();
        // Every named rectangle of the layout must match its widget's geometry exactly, so a
        // widget missing from the window fails with its name.
        for (const auto& [name, rect] : layout.rects) {
            QWidget* widget = w.findChild<QWidget*>(q(name));
            QVERIFY2(widget, name.c_str());
            QRect expected(rect.left, rect.top, rect.width, rect.height);
            if (name == "图片框1") // the photo keeps clear of its group's caption
                expected.setTop(
                    std::max(rect.top, widget->parentWidget()->fontMetrics().height() + 10));
            QCOMPARE(widget->geometry(), expected);
        }
        // The canvas zoom must equal the layout's value.
        QCOMPARE(w.designCanvas()->zoomPercent(), layout.canvasZoom);
        const QByteArray dir = qgetenv("ZONGPU_SCREENSHOT_DIR");
        // Screenshots of the member, directory and biography views in both designs, only when the
        // directory variable is set.
        if (!dir.isEmpty()) {
            selectVolume(&w, 0);
            contentItem(&w, QStringLiteral("长房"))->setExpanded(true);
            selectRow(&w, QStringLiteral("张发"));
            w.grab().save(QString::fromUtf8(dir) + QStringLiteral("/mainwindow-member.png"));
            selectRow(&w, QStringLiteral("长房"));
            w.grab().save(QString::fromUtf8(dir) + QStringLiteral("/mainwindow-directory.png"));
            selectVolume(&w, 1);
            selectRow(&w, QStringLiteral("张画"));
            w.grab().save(QString::fromUtf8(dir) + QStringLiteral("/mainwindow-biography.png"));
            w.resize(1300, 900);
            w.layoutMainWindow();
            selectVolume(&w, 0);
            selectRow(&w, QStringLiteral("长房"));
            w.grab().save(QString::fromUtf8(dir) +
                          QStringLiteral("/mainwindow-large-directory.png"));
            contentItem(&w, QStringLiteral("长房"))->setExpanded(true);
            selectRow(&w, QStringLiteral("张发"));
            w.grab().save(QString::fromUtf8(dir) + QStringLiteral("/mainwindow-large-member.png"));
        }
    }
};

// Supplies main, which builds the application object and runs each private slot as a test, calling
// init before each one.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
