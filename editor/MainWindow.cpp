/*
 * Main editor window: it builds the named child widgets, opens the genealogy database and lays the
 * panels out from MainLayout values computed by the editor layout functions. The constructor fixes
 * the order: an initial layout, controls, menus and toolbar, the layout applied without moving the
 * window, then onMainWindowCreated, which opens the connection and fills the volume tree.
 * applyLayout finds widgets by object name, so the names given here must match the layout's keys.
 * Resizes, moves and the side-panel button recompute the layout, and an event filter turns focus
 * changes, keys and clicks into saves and commands.
 */
#include "editor/MainWindow.h"

#include "editor/PanelPictures.h"
#include "editor/WindowNames.h"
#include "platform/canvas/DesignCanvas.h"
#include "platform/db/Schema.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Utf8.h"
#include "store/Folders.h"
#include "store/ProgramState.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace editor
{

using ui::qs;

namespace
{

// QPointer becomes null when the window is destroyed, so current() then returns nullptr.
QPointer<MainWindow> theMainWindow;

// The object name is the key applyLayout uses to find the box.
QGroupBox* groupBox(QWidget* parent, const char* name, const QString& caption = {})
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

template <typename Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    // close() then deletes the window, which runs the destructor's cleanup.
    setAttribute(Qt::WA_DeleteOnClose);
    theMainWindow = this;
    m_layout = designLayout();
    buildControls();
    buildMenus();
    buildToolbar();
    applyLayout(m_layout, false);
    onMainWindowCreated();
}

MainWindow::~MainWindow()
{
    m_connection.close();
    store::programState().mainConnectionOpen = false;
}

MainWindow* MainWindow::current()
{
    return theMainWindow.data();
}

// When the database failed to open, onMainWindowCreated has already shown the message; the window
// is closed, and so deleted, without ever being shown.
void MainWindow::open()
{
    auto* window = new MainWindow;
    if (window->m_connection.isOpen())
        window->show();
    else
        window->close();
}

void MainWindow::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("客户区"));
    setCentralWidget(client);

    m_toolbar = named(new QToolBar(client), "工具条_顶部");

    QGroupBox* volumes = groupBox(client, "分组框_卷目录", QStringLiteral("宗谱卷目录"));
    m_volumeTree = named(new QTreeWidget(volumes), "树型框_谱卷目录");
    m_volumeTree->setHeaderHidden(true);
    m_volumeTree->setRootIsDecorated(false);

    m_contentGroup = groupBox(client, "分组框_卷内容", QStringLiteral("卷内容"));
    m_contentTree = named(new QTreeWidget(m_contentGroup), "树型框_卷内容");
    m_contentTree->setHeaderHidden(true);
    m_contentTree->setContextMenuPolicy(Qt::CustomContextMenu);

    QGroupBox* move = groupBox(client, "分组框_移动");
    m_moveUp = named(new QPushButton(QStringLiteral("上移目录"), move), "超级按钮_上移项目");
    m_moveDown = named(new QPushButton(QStringLiteral("下移目录"), move), "超级按钮_下移项目");

    m_biographyGroup = groupBox(client, "分组框_个人生平", QStringLiteral("信息资料"));
    m_biography = named(new QPlainTextEdit(m_biographyGroup), "编辑框_生平事迹");

    m_photoGroup = groupBox(client, "分组框_图片", QStringLiteral("图片"));
    m_picture = named(new QLabel(m_photoGroup), "图片框1");
    m_picture->setAlignment(Qt::AlignCenter);

    QGroupBox* contact = groupBox(client, "分组框_联系住址");
    named(new QLabel(QStringLiteral("联系方式:"), contact), "标签1");
    m_contact = named(new QLineEdit(contact), "编辑框_联系方式");
    named(new QLabel(QStringLiteral("现居住地:"), contact), "标签2");
    m_address = named(new QLineEdit(contact), "编辑框_住址");

    QGroupBox* save = groupBox(client, "分组框_保存资料");
    m_saveButton = named(new QPushButton(QStringLiteral("超级按钮"), save), "超级按钮_保存资料");

    QGroupBox* other = groupBox(client, "分组框_其它");
    auto* help = named(new QPushButton(QStringLiteral("请在使用前仔细阅读使用说明书"), other),
                       "超级按钮_帮助");

    m_chartGroup = groupBox(client, "分组框_世系图");
    m_chartGroup->setAutoFillBackground(true); // covers the member panel beneath
    m_canvas = named(new canvas::DesignCanvas(m_chartGroup), "图形窗口_设计窗口");

    m_sideButton = named(new QToolButton(client), "超级按钮_左右");
    m_sideButton->setText(QStringLiteral("显示隐藏侧边栏"));
    m_sideButton->setToolTip(QStringLiteral("显示隐藏侧边栏"));
    m_sideButton->setArrowType(Qt::LeftArrow);
    m_sideButton->setToolButtonStyle(Qt::ToolButtonIconOnly);

    m_showPhoto = named(new QCheckBox(QStringLiteral("显示图片"), client), "选择框_印");
    m_textMode = named(new QComboBox(client), "组合框换");
    m_textMode->addItems({QStringLiteral("简体中文"), QStringLiteral("繁体中文")});

    // Three labels with the same marker picture, placed by the layout through their names.
    for (const char* marker : {"图片框2", "图片框3", "图片框4"}) {
        auto* label = named(new QLabel(client), marker);
        label->setPixmap(markerPicture());
    }

    // Only a selection the user makes loads a volume or a row: a tree that
    // gets the focus makes its first item current without selecting it.
    connect(m_volumeTree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_volumeTree->selectedItems().isEmpty())
            onVolumeSelected();
    });
    connect(m_contentTree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_contentTree->selectedItems().isEmpty())
            onMemberSelected();
    });
    connect(m_contentTree, &QTreeWidget::itemExpanded, this, &MainWindow::onContentItemExpanding);
    connect(m_contentTree, &QWidget::customContextMenuRequested, this, &MainWindow::showRecordMenu);
    connect(m_saveButton, &QPushButton::clicked, this, &MainWindow::saveBiography);
    connect(m_showPhoto, &QCheckBox::clicked, this, &MainWindow::onShowPhotoToggled);
    connect(m_textMode, &QComboBox::activated, this, &MainWindow::onTextModeBoxChanged);
    connect(m_sideButton, &QToolButton::clicked, this, &MainWindow::toggleSidePanels);
    connect(help, &QPushButton::clicked, this, &MainWindow::openManual);
    connect(m_moveUp, &QPushButton::clicked, this,
            [this] { loadWindow(names::moveDirectoryUp()); });
    connect(m_moveDown, &QPushButton::clicked, this,
            [this] { loadWindow(names::moveDirectoryDown()); });
    // Routes these widgets' focus, key and mouse events through eventFilter.
    m_biography->installEventFilter(this);
    m_contact->installEventFilter(this);
    m_address->installEventFilter(this);
    m_picture->installEventFilter(this);
    m_contentTree->installEventFilter(this);
    emptyContactBoxes();
}

void MainWindow::onMainWindowCreated()
{
    store::ProgramState& state = store::programState();
    setWindowTitle(qs(state.genealogyId));
    const std::string path = store::databasePath(state.genealogyId).string();
    state.mainConnectionOpen = m_connection.open(path);
    if (state.mainConnectionOpen)
        db::ensureVolumeIndexes(m_connection); // older files lack them

    // creationFrame gives the window's width and left edge from its current frame and the screen
    // size; height and top stay as they are.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->geometry();
        const Rect frame =
            creationFrame({x(), y(), width(), height()}, {available.width(), available.height()});
        m_layout.window = frame;
        resize(frame.width, height());
        move(frame.left, y());
    }

    {
        // Signals are blocked while the stored text mode is shown, so no handler treats it as the
        // user's choice.
        const QSignalBlocker block(m_textMode);
        m_textMode->setCurrentIndex(state.textMode == store::Traditional ? 1 : 0);
    }
    m_states = statesAfterCreation();
    refreshCommands();
    // Resize and move events relayout only after this is set.
    m_created = true;

    // The window stays open after the message; open() closes it.
    if (!state.mainConnectionOpen) {
        ui::dialogs().messageBox(QStringLiteral("无法打开宗谱数据库 %1：%2\r\n系统将关闭！")
                                     .arg(qs(path), qs(m_connection.lastError())),
                                 ui::IconStop, QStringLiteral("提示"));
        return;
    }
    fillVolumeTree();
}

void MainWindow::closeLater()
{
    // A zero timer closes the window after the current event has been handled.
    QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Keeping typed text needs the database, so it runs only while the connection is open.
    if (m_connection.isOpen())
        keepTypedBiography();
    m_connection.close();
    store::programState().mainConnectionOpen = false;
    QMainWindow::closeEvent(event);
}

void MainWindow::exitProgram()
{
    close();
    QCoreApplication::exit(0);
}

LayoutInput MainWindow::layoutInput() const
{
    const store::ProgramState& state = store::programState();
    LayoutInput in;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        in.screen = {screen->geometry().width(), screen->geometry().height()};
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // The menu bar's hint is used while it is hidden, so its height is counted before it appears.
    const int menuHeight =
        menuBar()->isVisible() ? menuBar()->height() : menuBar()->sizeHint().height();
    in.chrome.width = frame.width() - inner.width();
    // Chrome is the frame minus the client area, plus the menu: frame 1000×800, client 984×761 and
    // menu 22 give 16×61.
    in.chrome.height = frame.height() - inner.height() + menuHeight;
    in.volumeType = state.currentVolumeType;
    in.selectedXc = state.selectedXc;
    in.selectedZf = state.selectedZf;
    return in;
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Deferred so the layout sees the finished size; m_inLayout stops applyLayout's own resize
    // from starting another pass.
    if (!m_inLayout && m_created)
        QTimer::singleShot(0, this, &MainWindow::layoutMainWindow);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The window manager frames the window after it is shown; once the frame
    // is known the panels are laid out again for it.
    if (!m_inLayout && m_created && layoutInput().chrome.height != m_laidOutChromeHeight)
        QTimer::singleShot(0, this, &MainWindow::layoutMainWindow);
}

void MainWindow::layoutMainWindow()
{
    const QRect frame = frameGeometry();
    const Rect outer{frame.x(), frame.y(), frame.width(), frame.height()};
    const LayoutInput in = layoutInput();
    // Remembered so moveEvent can tell when the window manager's frame has changed.
    m_laidOutChromeHeight = in.chrome.height;
    m_layout = editor::layoutMainWindow(m_layout, outer, in);
    applyLayout(m_layout, true);
}

void MainWindow::applyLayout(const MainLayout& layout, bool placeWindow)
{
    m_inLayout = true;
    if (placeWindow) {
        // A maximized or full-screen window would ignore the resize.
        if (isMaximized() || isFullScreen())
            setWindowState(Qt::WindowNoState);
        const QRect frame = frameGeometry();
        const QRect inner = geometry();
        // The layout gives the outer frame, so the decoration is subtracted: a 1024-wide frame
        // around a 1008-wide client makes a layout width of 1024 resize the client to 1008.
        resize(layout.window.width - (frame.width() - inner.width()),
               layout.window.height - (frame.height() - inner.height()));
        move(layout.window.left, layout.window.top);
    }
    // Names with no matching child are skipped.
    for (const auto& [name, r] : layout.rects)
        if (auto* widget = findChild<QWidget*>(qs(name)))
            widget->setGeometry(r.left, r.top, r.width, r.height);
    for (const auto& [name, size] : layout.fontSizes)
        if (auto* widget = findChild<QWidget*>(qs(name))) {
            QFont font = widget->font();
            font.setPointSize(size);
            widget->setFont(font);
        }
    // The photo starts below its group's caption, whatever the caption's font.
    if (const int below = m_photoGroup->fontMetrics().height() + 10; m_picture->y() < below) {
        const QRect r = m_picture->geometry();
        // Keeps the bottom edge: below 24 with the picture at y 10, height 200 (bottom 209) gives
        // y 24 and height 186.
        m_picture->setGeometry(r.x(), below, r.width(), std::max(0, r.bottom() + 1 - below));
    }
    for (const auto& [name, shown] : layout.visible)
        if (auto* widget = findChild<QWidget*>(qs(name)))
            widget->setVisible(shown);
    m_canvas->setZoomPercent(layout.canvasZoom);
    fitPhoto();
    m_sideButton->setArrowType(layout.sidePanelPointsLeft ? Qt::LeftArrow : Qt::RightArrow);
    // The photo tick box follows the layout only for the volume type compared here; otherwise it
    // keeps its state.
    if (store::programState().currentVolumeType == "传记")
        m_showPhoto->setChecked(layout.showPhotoTicked);
    if (layout.emptyContactAndAddress) {
        m_contact->clear();
        m_address->clear();
        // The remembered shown values are cleared with the boxes, so they stay in step.
        m_shownContact.clear();
        m_shownAddress.clear();
    }
    m_inLayout = false;
}

void MainWindow::toggleSidePanels()
{
    // Showing the panels again runs the whole layout, window placement too.
    const bool showing = !m_layout.visible.at("分组框_卷目录");
    const QRect frame = frameGeometry();
    // Starts from where the window actually is, in case the user moved or resized it.
    m_layout.window = {frame.x(), frame.y(), frame.width(), frame.height()};
    m_layout = editor::toggleSidePanels(m_layout, layoutInput());
    applyLayout(m_layout, showing);
}

void MainWindow::onTextModeBoxChanged(int index)
{
    // Indices other than 0 and 1 leave the mode unchanged.
    if (index == 1)
        store::programState().textMode = store::Traditional;
    else if (index == 0)
        store::programState().textMode = store::Simplified;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Tooltips of the toolbar's children are swallowed.
    if (event->type() == QEvent::ToolTip && watched->parent() == m_toolbar)
        return true;
    if (watched == m_contentTree && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Asterisk) {
        expandAllUnder(m_contentTree->currentItem()); // the tree's "expand all" key
        return true;
    }
    if (watched == m_biography) {
        if (event->type() == QEvent::FocusIn) {
            // The text at focus-in is kept as a snapshot in the program state, and saving is
            // enabled.
            store::programState().biographySnapshot = m_biography->toPlainText().toStdString();
            m_saveButton->setEnabled(true);
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            // F1 saves the biography and is consumed.
            saveBiography();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == m_contact)
            saveContact();
        else if (watched == m_address)
            saveAddress();
    } else if (watched == m_picture && event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // A right click on the photo opens the delete-photo window and is consumed.
        loadWindow(names::deletePhoto());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace editor
