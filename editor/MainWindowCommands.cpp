// Menus, the record pop-up, the toolbar and the commands that test the
// selection before they open a window.
#include "editor/MainWindow.h"

#include "editor/AboutWindow.h"
#include "editor/ManualWindow.h"
#include "editor/WindowNames.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "store/ProgramState.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace editor
{

namespace
{

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

struct ToolItem {
    const char* caption; // nullptr: separator
    QStyle::StandardPixmap icon;
};

const ToolItem kToolItems[23] = {
    {nullptr, QStyle::SP_CustomBase},
    {"插入卷次", QStyle::SP_FileDialogNewFolder},
    {"插入目录", QStyle::SP_FileDialogListView},
    {"插入同辈", QStyle::SP_ArrowRight},
    {"插入子代", QStyle::SP_ArrowDown},
    {nullptr, QStyle::SP_CustomBase},
    {"修改记录", QStyle::SP_FileDialogDetailedView},
    {"删除记录", QStyle::SP_TrashIcon},
    {nullptr, QStyle::SP_CustomBase},
    {"加入照片", QStyle::SP_DirOpenIcon},
    {nullptr, QStyle::SP_CustomBase},
    {"传记竖排", QStyle::SP_FileIcon},
    {"世系五代", QStyle::SP_FileDialogContentsView},
    {"世系现代", QStyle::SP_FileDialogInfoView},
    {"世系线图", QStyle::SP_DirLinkIcon},
    {"世系瓜瓞", QStyle::SP_DirIcon},
    {"世系全图", QStyle::SP_DriveHDIcon},
    {"寻根问祖", QStyle::SP_FileDialogToParent},
    {"枝繁叶茂", QStyle::SP_FileDialogStart},
    {nullptr, QStyle::SP_CustomBase},
    {"数据统计", QStyle::SP_ComputerIcon},
    {nullptr, QStyle::SP_CustomBase},
    {"万年历", QStyle::SP_MessageBoxInformation},
};

// Gives a toolbar button its caption; the button shows it on two lines so
// that the whole toolbar fits the window.
void setToolCaption(QAction* action, const QString& caption)
{
    action->setText(caption);
    action->setIconText(caption.left(2) + QLatin1Char('\n') + caption.mid(2));
}

} // namespace

QAction* MainWindow::addMenuItem(QMenu* menu, const QString& caption, void (MainWindow::*slot)())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(caption);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    m_menuActions.insert(caption, action);
    return action;
}

QAction* MainWindow::addWindowItem(QMenu* menu, const QString& caption, const QString& window)
{
    QAction* action = addMenuItem(menu, caption, nullptr);
    m_windowOfAction.insert(action, window);
    connect(action, &QAction::triggered, this, [this, window] { loadWindow(window); });
    return action;
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    auto menu = [bar](const char* caption) {
        QMenu* m = bar->addMenu(u8(caption));
        m->setObjectName(QStringLiteral("菜单_") + u8(caption));
        return m;
    };

    QMenu* data = menu("数据管理");
    addWindowItem(data, u8("导入数据"), names::importWindow());
    data->addSeparator();
    m_inertActions.insert(addMenuItem(data, u8("导出数据"), nullptr)); // has no command
    data->addSeparator();
    addMenuItem(data, u8("压缩修复数据库"), &MainWindow::onCompactDatabase);

    QMenu* volumes = menu("谱卷管理");
    addMenuItem(volumes, u8("插入卷次"), &MainWindow::insertVolumes);
    addMenuItem(volumes, u8("删除卷次"), &MainWindow::deleteVolumes);
    addMenuItem(volumes, u8("写卷说明"), &MainWindow::writeVolumeDescription);
    addMenuItem(volumes, u8("设置卷类型"), &MainWindow::openVolumeTypeWindow);

    m_recordMenu = menu("记录操作");
    QMenu* records = m_recordMenu;
    addWindowItem(records, u8("添加成员"), names::addMembersWindow());
    m_windowOfAction.insert(addMenuItem(records, u8("插入目录"), &MainWindow::openInsertDirectory),
                            names::insertDirectoryDialog());
    m_windowOfAction.insert(addMenuItem(records, u8("修改目录"), &MainWindow::openModifyDirectory),
                            names::modifyDirectoryDialog());
    addWindowItem(records, u8("删除目录"), names::deleteEntry());
    records->addSeparator();
    m_windowOfAction.insert(addMenuItem(records, u8("插入同辈"), &MainWindow::openInsertSibling),
                            names::memberDialog());
    addWindowItem(records, u8("插入子代"), names::checkFiveGenerations());
    records->addSeparator();
    m_windowOfAction.insert(addMenuItem(records, u8("修改记录"), &MainWindow::openModifyMember),
                            names::memberDialog());
    addWindowItem(records, u8("删除记录"), names::deleteEntry());
    addMenuItem(records, u8("编写生平事迹"), &MainWindow::editBiography);

    QMenu* media = menu("媒体管理");
    addWindowItem(media, u8("加入照片"), names::addPhoto());
    addWindowItem(media, u8("删除照片"), names::deletePhoto());

    QMenu* biographies = menu("传记输出");
    addWindowItem(biographies, u8("传记_竖排"), names::biographyVerticalWindow());
    addWindowItem(biographies, u8("传记_行横排"), names::biographyRowsWindow());
    addWindowItem(biographies, u8("传记_横排"), names::biographyHorizontalWindow());
    addWindowItem(biographies, u8("增改表_EXCEL"), names::registerSheetWindow());

    QMenu* tables = menu("世系输出");
    addWindowItem(tables, u8("世系_五代竖排"), names::fiveGenVerticalWindow());
    addWindowItem(tables, u8("世系_现代竖排"), names::modernVerticalWindow());
    tables->addSeparator();
    addWindowItem(tables, u8("世系_五代横排"), names::fiveGenHorizontalWindow());
    addWindowItem(tables, u8("世系_现代横排"), names::modernHorizontalWindow());

    QMenu* charts = menu("世系图输出");
    addWindowItem(charts, u8("世系_线图竖排"), names::hangingLineVerticalWindow());
    addWindowItem(charts, u8("世系_线图横排"), names::hangingLineHorizontalWindow());
    addWindowItem(charts, u8("世系_瓜瓞图"), names::melonVineWindow());
    addWindowItem(charts, u8("世系_竖线全图"), names::fullVerticalLineWindow());
    addWindowItem(charts, u8("世系_寻根问祖"), names::exportAncestorLine());
    m_windowOfAction.insert(
        addMenuItem(charts, u8("世系_枝繁叶茂"), &MainWindow::openFlourishingBranches),
        names::flourishingBranchesWindow());

    QMenu* help = menu("使用帮助");
    addMenuItem(help, u8("使用说明"), &MainWindow::openManual);
    addWindowItem(help, u8("万年历"), names::calendarWindow());
    addMenuItem(help, u8("关于"), &MainWindow::openAbout);

    QMenu* quit = menu("退出系统");
    addMenuItem(quit, u8("退出"), &MainWindow::exitProgram);
}

void MainWindow::buildToolbar()
{
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; }"
                                            "QToolButton { padding: 0px; margin: 0px; }"));
    QFont font = m_toolbar->font();
    font.setPointSize(8);
    m_toolbar->setFont(font);
    for (int i = 0; i < 23; ++i) {
        const ToolItem& item = kToolItems[i];
        QAction* action = nullptr;
        if (!item.caption) {
            action = m_toolbar->addSeparator();
        } else {
            action = m_toolbar->addAction(style()->standardIcon(item.icon), QString());
            setToolCaption(action, u8(item.caption));
            if (i == 1 || i == 2 || i == 14)
                action->setToolTip(action->text());
            else if (QWidget* button = m_toolbar->widgetForAction(action))
                button->installEventFilter(this); // no tooltip of its own
            connect(action, &QAction::triggered, this, [this, i] { onToolbarClicked(i); });
        }
        action->setObjectName(QStringLiteral("工具按钮%1").arg(i));
    }
    QAction* button2 = toolbarAction(2);
    m_windowOfAction.insert(button2, names::insertDirectoryDialog());
    m_windowOfAction.insert(toolbarAction(9), names::addPhoto());
    m_windowOfAction.insert(toolbarAction(11), names::biographyVerticalWindow());
    m_windowOfAction.insert(toolbarAction(12), names::fiveGenVerticalWindow());
    m_windowOfAction.insert(toolbarAction(13), names::modernVerticalWindow());
    m_windowOfAction.insert(toolbarAction(14), names::hangingLineVerticalWindow());
    m_windowOfAction.insert(toolbarAction(15), names::melonVineWindow());
    m_windowOfAction.insert(toolbarAction(16), names::fullVerticalLineWindow());
    m_windowOfAction.insert(toolbarAction(17), names::exportAncestorLine());
    m_windowOfAction.insert(toolbarAction(18), names::flourishingBranchesWindow());
    m_windowOfAction.insert(toolbarAction(20), names::statisticsWindow());
    m_windowOfAction.insert(toolbarAction(22), names::calendarWindow());
    m_windowOfAction.insert(toolbarAction(3), names::memberDialog());
    m_windowOfAction.insert(toolbarAction(4), names::checkFiveGenerations());
    m_windowOfAction.insert(toolbarAction(7), names::deleteEntry());
}

QAction* MainWindow::menuAction(const QString& caption) const
{
    return m_menuActions.value(caption, nullptr);
}

QAction* MainWindow::toolbarAction(int index) const
{
    const QList<QAction*> actions = m_toolbar->actions();
    return index >= 0 && index < actions.size() ? actions.at(index) : nullptr;
}

void MainWindow::refreshCommands()
{
    auto registered = [this](QAction* action) {
        if (m_inertActions.contains(action))
            return false;
        return !m_windowOfAction.contains(action) ||
               ui::isWindowRegistered(m_windowOfAction.value(action));
    };
    for (QAction* action : m_menuActions)
        action->setEnabled(registered(action));
    for (QAction* action : m_toolbar->actions())
        if (!action->isSeparator())
            action->setEnabled(registered(action));

    const CommandStates& s = m_states;
    auto rule = [&](QAction* action, const std::optional<bool>& allowed) {
        action->setEnabled(allowed.value_or(true) && registered(action));
    };
    rule(menuAction(u8("插入同辈")), s.menuInsertSibling);
    rule(menuAction(u8("插入子代")), s.menuInsertChild);
    rule(menuAction(u8("修改记录")), s.menuModifyDelete);
    rule(menuAction(u8("删除记录")), s.menuModifyDelete);
    rule(menuAction(u8("添加成员")), s.menuAddMembers);
    rule(toolbarAction(3), s.toolInsertSibling);
    rule(toolbarAction(4), s.toolInsertChild);
    rule(toolbarAction(17), s.toolAncestry);
    rule(toolbarAction(18), s.toolAncestry);

    QAction* modify = toolbarAction(6);
    QAction* remove = toolbarAction(7);
    if (s.modifyCaption)
        setToolCaption(modify, QString::fromStdString(*s.modifyCaption));
    if (s.deleteCaption)
        setToolCaption(remove, QString::fromStdString(*s.deleteCaption));
    const QString modifyWindow =
        modify->text() == u8("修改目录") ? names::modifyDirectoryDialog() : names::memberDialog();
    modify->setEnabled(s.toolModifyDelete.value_or(true) && ui::isWindowRegistered(modifyWindow));
    rule(remove, s.toolModifyDelete);

    m_moveUp->setEnabled(s.moveUp.value_or(true) &&
                         ui::isWindowRegistered(names::moveDirectoryUp()));
    m_moveDown->setEnabled(s.moveDown.value_or(true) &&
                           ui::isWindowRegistered(names::moveDirectoryDown()));
    if (s.sidePanelEnabled)
        m_sideButton->setEnabled(*s.sidePanelEnabled);
    if (s.sidePanelShown) {
        m_sideButton->setVisible(*s.sidePanelShown);
        m_layout.visible["超级按钮_左右"] = *s.sidePanelShown;
    }
    if (s.showPhotoBoxShown) {
        m_showPhoto->setVisible(*s.showPhotoBoxShown);
        m_layout.visible["选择框_印"] = *s.showPhotoBoxShown;
    }
}

void MainWindow::loadWindow(const QString& name)
{
    ui::loadWindow(name);
}

void MainWindow::onToolbarClicked(int index)
{
    if (QAction* action = toolbarAction(index); action && !action->isSeparator())
        runToolbarCaption(action->text());
}

void MainWindow::runToolbarCaption(const QString& caption)
{
    struct Command {
        const char* caption;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"插入卷次", [this] { insertVolumes(); }},
        {"插入目录", [this] { loadWindow(names::insertDirectoryDialog()); }},
        {"插入同辈", [this] { openInsertSibling(); }},
        {"插入子代", [this] { loadWindow(names::checkFiveGenerations()); }},
        {"修改目录", [this] { openModifyDirectory(); }},
        {"修改记录", [this] { openModifyMember(); }},
        {"删除目录", [this] { loadWindow(names::deleteEntry()); }},
        {"删除记录", [this] { loadWindow(names::deleteEntry()); }},
        {"加入照片", [this] { loadWindow(names::addPhoto()); }},
        {"传记竖排", [this] { loadWindow(names::biographyVerticalWindow()); }},
        {"世系五代", [this] { loadWindow(names::fiveGenVerticalWindow()); }},
        {"世系现代", [this] { loadWindow(names::modernVerticalWindow()); }},
        {"世系线图", [this] { loadWindow(names::hangingLineVerticalWindow()); }},
        {"世系瓜瓞", [this] { loadWindow(names::melonVineWindow()); }},
        {"世系全图", [this] { loadWindow(names::fullVerticalLineWindow()); }},
        {"寻根问祖", [this] { loadWindow(names::exportAncestorLine()); }},
        {"枝繁叶茂", [this] { openFlourishingBranches(); }},
        {"数据统计", [this] { loadWindow(names::statisticsWindow()); }},
        {"万年历", [this] { loadWindow(names::calendarWindow()); }},
    };
    for (const Command& command : commands)
        if (caption == u8(command.caption)) {
            command.run();
            return;
        }
}

void MainWindow::showRecordMenu(const QPoint& pos)
{
    m_recordMenu->popup(m_contentTree->viewport()->mapToGlobal(pos));
}

void MainWindow::openInsertSibling()
{
    store::ProgramState& state = store::programState();
    if (state.selectedBh.empty()) {
        ui::dialogs().messageBox(u8("你还没有选择要插入谁的同辈呢,,请先选择!"),
                                 ui::IconInformation);
        return;
    }
    state.memberDialogMode = store::InsertSibling;
    loadWindow(names::memberDialog());
}

void MainWindow::openModifyMember()
{
    store::ProgramState& state = store::programState();
    if (state.selectedBh.empty()) {
        ui::dialogs().messageBox(u8("你还没有选择要修改谁呢,,请先选择!"), ui::IconInformation);
        return;
    }
    state.memberDialogMode = store::ModifyMember;
    loadWindow(names::memberDialog());
}

void MainWindow::openModifyDirectory()
{
    if (store::programState().selectedBh.empty()) {
        ui::dialogs().messageBox(u8("你还没有选择要修改谁呢,,请先选择!"), ui::IconInformation);
        return;
    }
    loadWindow(names::modifyDirectoryDialog());
}

void MainWindow::openInsertDirectory()
{
    if (m_contentTree->topLevelItemCount() > 0 && store::programState().selectedBh.empty()) {
        ui::dialogs().messageBox(u8("您还没有选择要插入目录的地方呢！"), ui::IconInformation,
                                 u8("友情提示"));
        return;
    }
    loadWindow(names::insertDirectoryDialog());
}

void MainWindow::openFlourishingBranches()
{
    if (store::programState().selectedName.empty()) {
        ui::dialogs().messageBox(u8("对不起！你还没有选择谁呢！！！"));
        return;
    }
    loadWindow(names::flourishingBranchesWindow());
}

void MainWindow::openManual()
{
    ManualWindow manual(this);
    ui::dialogs().execDialog(&manual);
}

void MainWindow::openAbout()
{
    AboutWindow about(this);
    ui::dialogs().execDialog(&about);
}

} // namespace editor
