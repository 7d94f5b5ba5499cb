#include "editor/StartWindow.h"

#include "editor/FormLayout.h"
#include "editor/ManualWindow.h"
#include "editor/ProgramFonts.h"
#include "editor/StartRules.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "store/Folders.h"
#include "store/GenealogyLock.h"
#include "store/GenealogyRecovery.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"
#include "platform/ui/Utf8.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace editor {

using ui::qs;
using ui::ss;

namespace {

QGroupBox* groupAt(QWidget* parent, const QString& objectName, int x, int y, int w, int h)
{
    auto* box = new QGroupBox(parent);
    box->setObjectName(objectName);
    box->setGeometry(x, y, w, h);
    return box;
}

// Tells the user which entries at the names of unfinished-work records were
// not read and set aside; the start goes on.
void reportSetAside(const std::string& genealogyId,
                    const std::vector<store::SetAsideRecord>& setAside)
{
    if (setAside.empty())
        return;
    QString text = QStringLiteral("宗谱文件夹中有以下无法使用的未完成操作记录，系统没有读取，"
                                  "已将其移到一旁：");
    for (const store::SetAsideRecord& r : setAside) {
        text += QStringLiteral("\r\n“") + qs(r.record.filename().string()) + QStringLiteral("”")
                + qs(r.why);
        if (r.movedTo.empty())
            text += QStringLiteral("，无法移开，下次启动时仍会提示");
        else
            text += QStringLiteral("，已改名为“") + qs(r.movedTo.filename().string())
                    + QStringLiteral("”");
    }
    text += QStringLiteral("\r\n文件夹：") + qs(store::genealogyFolder(genealogyId).string())
            + QStringLiteral("\r\n相关照片的文件名可能需要手工核对。");
    ui::dialogs().messageBox(text, ui::IconWarning, QStringLiteral("提示信息"));
}

} // namespace

QString StartWindow::mainWindowName()
{
    return QStringLiteral("MainWindow");
}

StartWindow::StartWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("StartWindow"));
    setWindowTitle(QStringLiteral("岚禾舟通用宗谱管理系统"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildMenus();
    buildControls();
    move(50, 50);
    onStartWindowCreated();
}

void StartWindow::buildMenus()
{
    QMenu* system = menuBar()->addMenu(QStringLiteral("系统"));
    system->setObjectName(QStringLiteral("菜单_系统"));
    QAction* update = system->addAction(QStringLiteral("软件更新"));
    update->setObjectName(QStringLiteral("软件更新"));
    system->addSeparator();
    QAction* minimize = system->addAction(QStringLiteral("最小化"));
    minimize->setObjectName(QStringLiteral("最小化"));
    system->addSeparator();
    QAction* quit = system->addAction(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("退出"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("菜单_帮助"));
    QAction* manual = help->addAction(QStringLiteral("使用说明"));
    manual->setObjectName(QStringLiteral("使用说明"));

    connect(update, &QAction::triggered, this, &StartWindow::launchUpdater);
    connect(minimize, &QAction::triggered, this, &StartWindow::minimizeStartWindow);
    connect(quit, &QAction::triggered, this, &StartWindow::onStartExitMenu);
    connect(manual, &QAction::triggered, this, &StartWindow::openManual);
}

void StartWindow::buildControls()
{
    auto* central = new QWidget(this);
    central->setFixedSize(374, 150);
    setCentralWidget(central);

    QGroupBox* locationGroup = groupAt(central, QStringLiteral("分组框_所在地"), 5, 1, 246, 48);
    placeLabel(locationGroup, QStringLiteral("请输入所在地:"), 8, 14, 90);
    m_location = placeEdit(locationGroup, QStringLiteral("编辑框_所在地"), 98, 14, 140);

    QGroupBox* nameGroup = groupAt(central, QStringLiteral("分组框_宗谱"), 5, 52, 246, 48);
    placeLabel(nameGroup, QStringLiteral("宗谱名称"), 8, 14, 56);
    m_name = placeEdit(nameGroup, QStringLiteral("编辑框_宗谱名称"), 62, 14, 76);
    placeLabel(nameGroup, QStringLiteral("堂号"), 146, 14, 30);
    m_hall = placeEdit(nameGroup, QStringLiteral("编辑框_堂号"), 176, 14, 62);

    QGroupBox* linkGroup = groupAt(central, QStringLiteral("分组框2"), 5, 101, 355, 43);
    placeLabel(linkGroup, QStringLiteral("使用说明："), 8, 12, 70);
    auto* link = new QLabel(linkGroup);
    link->setObjectName(QStringLiteral("超级链接框4"));
    link->setText(QStringLiteral("<a href=\"manual\">使用前仔细阅读使用说明书</a>"));
    link->setGeometry(80, 12, 260, 24);
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, &StartWindow::openManual);

    QGroupBox* actions = groupAt(central, QStringLiteral("分组框1"), 255, 0, 105, 100);
    m_script = new QComboBox(actions);
    m_script->setObjectName(QStringLiteral("组合框转换"));
    m_script->addItems({QStringLiteral("简体中文"), QStringLiteral("繁体中文")});
    m_script->setGeometry(8, 10, 89, 24);
    m_enter = new QPushButton(QStringLiteral("进入系统"), actions);
    m_enter->setObjectName(QStringLiteral("进入按钮"));
    m_enter->setGeometry(8, 38, 89, 26);
    m_exit = new QPushButton(QStringLiteral("退出系统"), actions);
    m_exit->setObjectName(QStringLiteral("退出按钮"));
    m_exit->setGeometry(8, 68, 89, 26);

    connect(m_script, &QComboBox::activated, this, &StartWindow::onStartScriptChanged);
    connect(m_enter, &QPushButton::clicked, this, &StartWindow::onEnterClicked);
    connect(m_exit, &QPushButton::clicked, this, &StartWindow::onStartExitButton);
    m_location->installEventFilter(this);
    m_name->installEventFilter(this);
}

void StartWindow::onStartWindowCreated()
{
    const store::StartSettings settings = store::readStartSettings();
    m_location->setText(qs(locationFromGenealogyId(settings.genealogyId)));
    m_name->setText(qs(settings.name));
    m_hall->setText(qs(settings.hall));
    m_location->setFocus();

    store::ProgramState& state = store::programState();
    state.genealogyId = settings.genealogyId;
    installProgramFonts(store::programFolder() / "fonts", userFontsFolder());
    installFontSubstitutes(userFontconfigFolder());

    // A config.ini naming a folder that cannot be made (or a damaged
    // database) leaves the boxes filled for the user to mend; a genealogy
    // open in another program, or whose lock cannot be taken, is left alone.
    std::string why;
    std::vector<store::SetAsideRecord> setAside;
    if (store::ensureGenealogyFolders(state.genealogyId)
        && !store::lockGenealogy(state.genealogyId, &why))
        ui::dialogs().messageBox(qs(why), ui::IconWarning, QStringLiteral("提示信息"));
    else if (!store::prepareGenealogy(state.genealogyId, &why, &setAside))
        ui::dialogs().messageBox(QStringLiteral("宗谱无法使用：")
                                     + qs(store::genealogyFolder(state.genealogyId).string())
                                     + QStringLiteral("\r\n") + qs(why)
                                     + QStringLiteral("\r\n请检查所在地、宗谱名称及堂号后重新进入。"),
                                 ui::IconWarning, QStringLiteral("提示信息"));
    else
        m_connection.open(store::databasePath(state.genealogyId).string());
    reportSetAside(state.genealogyId, setAside);

    {
        const QSignalBlocker block(m_script);
        m_script->setCurrentIndex(0);
    }
    state.textMode = store::Simplified;
    findChild<QGroupBox*>(QStringLiteral("分组框1"))->setVisible(true);
    findChild<QGroupBox*>(QStringLiteral("分组框2"))->setVisible(true);
}

void StartWindow::onStartScriptChanged(int index)
{
    if (index == 1)
        store::programState().textMode = store::Traditional;
    else if (index == 0)
        store::programState().textMode = store::Simplified;
}

bool StartWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_location) {
                m_name->setFocus();
                return true;
            }
            if (watched == m_name) {
                m_hall->setFocus();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void StartWindow::onEnterClicked()
{
    const std::string location = trimStartText(ss(m_location->text()));
    const std::string name = trimStartText(ss(m_name->text()));
    const std::string hall = trimStartText(ss(m_hall->text()));
    switch (checkStartTexts(location, name, hall)) {
    case StartTextsCheck::WrongLength:
        ui::dialogs().messageBox(QStringLiteral("请检查所在地、宗谱名称及堂号的输入是否正确！\r\n"
                                                "所在地不能为空，宗谱名称为四个汉字，堂号为三个汉字。"),
                                 ui::IconInformation, QStringLiteral("提示信息"));
        return;
    case StartTextsCheck::UnsafeText:
        ui::dialogs().messageBox(QStringLiteral("请检查所在地、宗谱名称及堂号的输入是否正确！\r\n"
                                                "所在地、宗谱名称及堂号中不能有“/”、“\\”或控制字符。"),
                                 ui::IconInformation, QStringLiteral("提示信息"));
        return;
    case StartTextsCheck::TooLong:
        ui::dialogs().messageBox(QStringLiteral("请检查所在地、宗谱名称及堂号的输入是否正确！\r\n"
                                                "所在地太长：所在地、宗谱名称及堂号合起来不能超过%1字节"
                                                "（一个汉字占3字节）。")
                                     .arg(kMaxFolderNameBytes),
                                 ui::IconInformation, QStringLiteral("提示信息"));
        return;
    case StartTextsCheck::Ok:
        break;
    }

    // The folder and database come first (an existing file is never
    // touched), so config.ini never names a genealogy that cannot be opened.
    const std::string genealogyId = location + name + hall;
    std::string why;
    if (store::ensureGenealogyFolders(genealogyId) && !store::lockGenealogy(genealogyId, &why)) {
        ui::dialogs().messageBox(qs(why), ui::IconStop, QStringLiteral("提示信息"));
        return;
    }
    std::vector<store::SetAsideRecord> setAside;
    if (!store::prepareGenealogy(genealogyId, &why, &setAside)) {
        ui::dialogs().messageBox(QStringLiteral("宗谱无法使用：")
                                     + qs(store::genealogyFolder(genealogyId).string())
                                     + QStringLiteral("\r\n") + qs(why),
                                 ui::IconStop, QStringLiteral("提示信息"));
        return;
    }
    reportSetAside(genealogyId, setAside);
    store::ProgramState& state = store::programState();
    state.genealogyId = genealogyId;
    m_location->setText(qs(location));
    m_name->setText(qs(name));
    m_hall->setText(qs(hall));
    if (!store::saveStartSettings(location, name, hall, &why))
        ui::dialogs().messageBox(QStringLiteral("配置文件保存失败，下次启动时需重新输入：") + qs(why),
                                 ui::IconWarning, QStringLiteral("提示信息"));
    m_connection.close();
    if (!ui::loadWindow(mainWindowName())) {
        ui::dialogs().messageBox(QStringLiteral("主窗口尚未提供。"), ui::IconInformation,
                                 QStringLiteral("提示信息"));
        return;
    }
    close();
}

void StartWindow::onStartExitButton()
{
    close();
}

void StartWindow::onStartExitMenu()
{
    if (ui::dialogs().messageBox(QStringLiteral("你确定要退出吗？"), ui::OkCancel + ui::IconQuestion,
                                 QStringLiteral("退出"))
        == 0)
        close();
}

void StartWindow::minimizeStartWindow()
{
    showMinimized();
}

void StartWindow::launchUpdater()
{
    // The menu that chose this command is still running: the window closes
    // (and is deleted) only once control is back in the event loop.
    QTimer::singleShot(0, this, [this] {
        close();
        const QString updater =
            QString::fromStdString((store::programFolder() / "qorvel3.8").string());
        QProcess::startDetached(updater, {});
    });
}

void StartWindow::openManual()
{
    ManualWindow manual(this);
    ui::dialogs().execDialog(&manual);
}

void StartWindow::closeEvent(QCloseEvent* event)
{
    m_connection.close();
    QMainWindow::closeEvent(event);
}

} // namespace editor
