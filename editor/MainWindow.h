#pragma once

#include "editor/CommandStates.h"
#include "editor/MainWindowLayout.h"
#include "platform/db/Connection.h"

#include <QCache>
#include <QFutureWatcher>
#include <QImage>
#include <QMainWindow>
#include <QMap>
#include <QPixmap>
#include <QSet>

#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace canvas
{
class DesignCanvas;
}

namespace editor
{

// The genealogy editor: volume tree, content tree, member panel or design
// canvas, menus and toolbar. Reads and writes the open genealogy's database
// through its own connection.
class MainWindow : public QMainWindow
{
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The main window while one exists, else nullptr.
    static MainWindow* current();

    // Opens the main window (the opener registered as "MainWindow"): shown
    // when its database opened, else closed after its stop message.
    static void open();

    db::Connection& connection() { return m_connection; }
    canvas::DesignCanvas* designCanvas() const { return m_canvas; }

    // Refills the volume tree from the catalogue; asks for volumes when the
    // catalogue is empty.
    void fillVolumeTree();
    // Refills the content tree from its root (item null) or reloads the
    // children of `item`.
    void fillContentTree(QTreeWidgetItem* item = nullptr);
    // Loads everything under `item` (a few queries per level) and expands it.
    void expandAllUnder(QTreeWidgetItem* item);
    // After rows changed: refills the content tree, reopens what was open and
    // selects row `bh`, showing its stored values; with no such row (0)
    // nothing is selected.
    void showChangedRow(int bh);
    // Empties the biography box (after rows were changed elsewhere).
    void emptyBiography();
    // Shows picture bytes (JPEG, BMP, GIF) in the member panel, or empties
    // it; `decoded`, when given, is the picture already decoded for the box.
    void showPicture(const QByteArray& bytes, const QImage& decoded = QImage());
    void clearPicture();
    // The photo box's size in device pixels: the size photos are decoded at.
    QSize photoBox() const;

    // The menu item or toolbar button with this caption (toolbar: index).
    QAction* menuAction(const QString& caption) const;
    QAction* toolbarAction(int index) const;
    QMenu* recordMenu() const { return m_recordMenu; }
    const MainLayout& currentLayout() const { return m_layout; }

  public Q_SLOTS:
    // Volumes.
    void insertVolumes();
    void deleteVolumes();
    void writeVolumeDescription();
    void openVolumeTypeWindow();
    void onCompactDatabase();
    // Selection and panel.
    void onVolumeSelected();
    void onMemberSelected();
    void onContentItemExpanding(QTreeWidgetItem* item);
    void saveBiography();
    void saveContact();
    void saveAddress();
    void onShowPhotoToggled(bool ticked);
    // Shell.
    void layoutMainWindow();
    void toggleSidePanels();
    void onTextModeBoxChanged(int index);
    void exitProgram();
    // Commands.
    void onToolbarClicked(int index);
    void runToolbarCaption(const QString& caption);
    void showRecordMenu(const QPoint& pos);
    void openInsertSibling();
    void openModifyMember();
    void openModifyDirectory();
    void openInsertDirectory();
    void openFlourishingBranches();
    void editBiography();
    void openManual();
    void openAbout();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void buildMenus();
    void buildToolbar();
    QAction* addMenuItem(QMenu* menu, const QString& caption, void (MainWindow::*slot)());
    QAction* addWindowItem(QMenu* menu, const QString& caption, const QString& window);
    void onMainWindowCreated();
    void closeLater();

    LayoutInput layoutInput() const;
    void applyLayout(const MainLayout& layout, bool placeWindow);
    // Scales the shown photo to the photo box as it now is; decodes it again
    // when the box has grown past the size it was decoded for.
    void fitPhoto();
    // The panel shows the photo file `path` or the picture `bytes`.
    void setPhotoSource(const QString& path, const QByteArray& bytes, const QImage& decoded);
    // Decodes the shown photo for the box when it is not yet: at once when it
    // is small, else off the window thread, one decode at a time.
    void requestPhoto();
    void onPhotoDecoded();
    // Scrolls the canvas to its top-left corner, or across to a title beyond it.
    void showCanvasOrigin();
    void refreshCommands();
    void showRowPanel(int fbh, const std::string& fz);
    void showPhoto(int bh, const std::string& storedName);
    // Saves a biography typed for the selected row before the box is
    // emptied or refilled, so typing is never dropped.
    void keepTypedBiography();
    // Empties the contact and address boxes and locks them until a row is selected.
    void emptyContactBoxes();
    // Expands the items down to row `bh`; the row's item, or nullptr.
    QTreeWidgetItem* revealRow(int bh);
    // No row selected: selection, panel and commands as after a volume choice.
    void clearRowSelection();
    void loadWindow(const QString& name);

    db::Connection m_connection;
    MainLayout m_layout;
    CommandStates m_states;
    bool m_inLayout = false;
    int m_laidOutChromeHeight = -1; // window chrome the last window layout used
    bool m_created = false;

    QToolBar* m_toolbar = nullptr;
    QMenu* m_recordMenu = nullptr;
    QMap<QString, QAction*> m_menuActions;
    QMap<QAction*, QString> m_windowOfAction; // items that load a window
    QSet<QAction*> m_inertActions;            // items without a command: greyed
    QTreeWidget* m_volumeTree = nullptr;
    QTreeWidget* m_contentTree = nullptr;
    QGroupBox* m_contentGroup = nullptr;
    QGroupBox* m_biographyGroup = nullptr;
    QGroupBox* m_photoGroup = nullptr;
    QGroupBox* m_chartGroup = nullptr;
    QPlainTextEdit* m_biography = nullptr;
    QLabel* m_picture = nullptr;
    QPixmap m_photo; // the shown photo as decoded, scaled to 图片框1
    // What the photo box shows: a photo file, or picture bytes.
    QString m_photoPath;
    QByteArray m_photoBytes;
    int m_photoSource = 0;       // counts the sources shown, so that a late decode is dropped
    bool m_photoDecoded = false; // m_photo is the decode of the source (null: no picture)
    QSize m_photoDecodedBox;     // the box it was decoded for; empty when decoded whole
    QFutureWatcher<QImage>* m_photoDecode = nullptr;
    int m_photoDecodeSource = 0; // the source the running decode is of
    QSize m_photoDecodeBox;
    QString m_photoDecodeKey;
    // Large photos as decoded for the box, by file, size and time written:
    // a photo chosen again shows at once.
    struct DecodedPhoto {
        QImage image;
        QSize box; // empty when decoded whole
    };
    QCache<QString, DecodedPhoto> m_decodedPhotos{64 * 1024}; // KiB
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_address = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_moveUp = nullptr;
    QPushButton* m_moveDown = nullptr;
    QToolButton* m_sideButton = nullptr;
    QCheckBox* m_showPhoto = nullptr;
    QComboBox* m_textMode = nullptr;
    canvas::DesignCanvas* m_canvas = nullptr;

    // The volume whose rows the content tree shows; empty when none or when
    // it was deleted.
    std::string m_shownVolume;
    // Contact, address and biography as the panel showed them for the
    // selected row.
    QString m_shownContact;
    QString m_shownAddress;
    QString m_shownBiography;
};

} // namespace editor
