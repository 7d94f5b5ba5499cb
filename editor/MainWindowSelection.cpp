// The main window's selection: volume tree, content tree, member panel and
// the saves of the panel's boxes.
#include "editor/MainWindow.h"

#include "editor/PanelPictures.h"
#include "editor/VolumeCatalog.h"
#include "editor/VolumeRows.h"
#include "editor/WindowNames.h"
#include "platform/canvas/DesignCanvas.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
#include "platform/text/ChineseScript.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Utf8.h"
#include "platform/ui/WindowRegistry.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace editor
{

using ui::qs;

namespace
{

bool traditional()
{
    return store::programState().textMode == store::Traditional;
}

// A text as the panel shows it in the current text mode.
std::string shown(const std::string& stored)
{
    return traditional() ? text::convertToTraditional(stored) : text::convertToSimplified(stored);
}

// The item the user selected (the trees select one item at most).
QTreeWidgetItem* selectedItem(const QTreeWidget* tree)
{
    const QList<QTreeWidgetItem*> items = tree->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

int rowOf(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toInt();
}

QTreeWidgetItem* newContentItem(const ContentItem& row)
{
    const QString name = qs(traditional() ? text::convertToTraditional(row.mz) : row.mz);
    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, Qt::UserRole, row.bh);
    item->setData(0, Qt::UserRole + 1, row.sdh);
    return item;
}

// Gives an item with unloaded children its expand button.
void addPlaceholder(QTreeWidgetItem* item, int sdh)
{
    auto* placeholder = new QTreeWidgetItem(item, {QStringLiteral("添加中")});
    placeholder->setData(0, Qt::UserRole, 0);
    placeholder->setData(0, Qt::UserRole + 1, sdh);
}

void addContentItems(QTreeWidgetItem* parent, QTreeWidget* tree,
                     const std::vector<ContentItem>& rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<int>(rows.size()));
    for (const ContentItem& row : rows) {
        QTreeWidgetItem* item = newContentItem(row);
        if (row.hasChildren)
            addPlaceholder(item, row.sdh);
        items.append(item);
    }
    if (parent)
        parent->addChildren(items);
    else
        tree->addTopLevelItems(items);
}

QTreeWidgetItem* childWithRow(QTreeWidgetItem* parent, int bh)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (rowOf(parent->child(i)) == bh)
            return parent->child(i);
    return nullptr;
}

} // namespace

void MainWindow::onVolumeSelected()
{
    keepTypedBiography();
    store::ProgramState& state = store::programState();
    state.selectedBh.clear();
    m_biography->clear();
    m_shownBiography.clear();
    emptyContactBoxes();
    {
        const QSignalBlocker block(m_contentTree);
        m_contentTree->clear();
    }
    clearPicture();
    m_canvas->clearShapes();
    m_chartGroup->setTitle(QString());
    m_biographyGroup->setTitle(QString());
    m_photoGroup->setTitle(QString());

    QTreeWidgetItem* item = selectedItem(m_volumeTree);
    if (item && item->text(0).contains(QStringLiteral("卷"))) {
        state.currentVolume = item->text(0).toStdString();
        state.currentVolumeBh = std::to_string(item->data(0, Qt::UserRole).toInt());
        m_shownVolume = state.currentVolume;
    }
    db::Recordset rs;
    rs.bind(m_connection);
    if (rs.open("SELECT js, nx FROM 卷目录 WHERE bh = ?",
                {db::Value(db::leadingInteger(state.currentVolumeBh))}) &&
        rs.recordCount() > 0) {
        std::string description = rs.text("js");
        state.currentVolumeType = rs.text("nx");
        if (traditional())
            description = text::convertToTraditional(description);
        m_contentGroup->setTitle(qs(state.currentVolume + "  " + description));
    }

    m_states += statesAfterVolumeSelected(state.currentVolumeType);
    refreshCommands();
    fillContentTree(nullptr);
    const bool biography = state.currentVolumeType == "传记";
    if (state.currentVolumeType == "世系") {
        m_layout = lineageVolumeLayout(m_layout, layoutInput());
        applyLayout(m_layout, false);
    }
    m_layout.visible["图片框4"] = biography;
    findChild<QWidget*>(QStringLiteral("图片框4"))->setVisible(biography);
}

void MainWindow::fillContentTree(QTreeWidgetItem* item)
{
    const store::ProgramState& state = store::programState();
    if (!state.mainConnectionOpen)
        return;
    const ui::BusyCursor busy;
    const QSignalBlocker block(m_contentTree);
    if (!item) {
        m_contentTree->clear();
        addContentItems(nullptr, m_contentTree,
                        readDirectoryItems(m_connection, state.currentVolume));
        return;
    }
    qDeleteAll(item->takeChildren());
    addContentItems(
        item, m_contentTree,
        readChildItems(m_connection, state.currentVolume, item->data(0, Qt::UserRole).toInt()));
}

void MainWindow::onContentItemExpanding(QTreeWidgetItem* item)
{
    fillContentTree(item);
}

void MainWindow::expandAllUnder(QTreeWidgetItem* top)
{
    const store::ProgramState& state = store::programState();
    if (!top || !state.mainConnectionOpen)
        return;
    const ui::BusyCursor busy;
    const QSignalBlocker block(m_contentTree);
    // Built while collapsed, the subtree is laid out once at the end.
    top->setExpanded(false);
    std::unordered_set<int> seen{rowOf(top)};
    std::vector<QTreeWidgetItem*> level{top};
    while (!level.empty()) {
        std::vector<int> parents;
        std::unordered_map<int, QTreeWidgetItem*> itemOfRow;
        for (QTreeWidgetItem* item : level) {
            qDeleteAll(item->takeChildren());
            parents.push_back(rowOf(item));
            itemOfRow.emplace(rowOf(item), item);
        }
        std::sort(parents.begin(), parents.end());
        std::vector<QTreeWidgetItem*> next;
        QList<QTreeWidgetItem*> children;
        QTreeWidgetItem* parent = nullptr;
        auto flush = [&] {
            if (parent && !children.isEmpty()) {
                parent->addChildren(children);
                if (parent != top)
                    parent->setExpanded(true);
            }
            children.clear();
        };
        for (const ContentItem& row : readChildItems(m_connection, state.currentVolume, parents)) {
            if (!parent || rowOf(parent) != row.fbh) {
                flush();
                parent = itemOfRow.at(row.fbh);
            }
            QTreeWidgetItem* item = newContentItem(row);
            children.append(item);
            if (row.hasChildren && seen.insert(row.bh).second)
                next.push_back(item);
        }
        flush();
        level = std::move(next);
    }
    top->setExpanded(true);
}

void MainWindow::showChangedRow(int bh)
{
    const ui::BusyCursor busy;
    std::unordered_set<int> expanded;
    for (QTreeWidgetItemIterator it(m_contentTree); *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert(rowOf(*it));
    fillContentTree(nullptr);

    // Reopen what was open; each expansion loads its item's children.
    std::vector<QTreeWidgetItem*> open;
    for (int i = m_contentTree->topLevelItemCount() - 1; i >= 0; --i)
        open.push_back(m_contentTree->topLevelItem(i));
    while (!open.empty()) {
        QTreeWidgetItem* item = open.back();
        open.pop_back();
        if (expanded.erase(rowOf(item)) == 0)
            continue;
        item->setExpanded(true);
        for (int i = item->childCount() - 1; i >= 0; --i)
            open.push_back(item->child(i));
    }

    QTreeWidgetItem* item = revealRow(bh);
    if (!item) {
        clearRowSelection();
        return;
    }
    {
        const QSignalBlocker block(m_contentTree);
        m_contentTree->setCurrentItem(item);
    }
    m_contentTree->scrollToItem(item);
    onMemberSelected();
}

QTreeWidgetItem* MainWindow::revealRow(int bh)
{
    const store::ProgramState& state = store::programState();
    if (bh == 0)
        return nullptr;
    // The row and its chart parents up to its directory.
    std::vector<int> chain;
    std::unordered_set<int> seen;
    for (int current = bh;;) {
        const std::optional<RowDetails> row =
            readRowDetails(m_connection, state.currentVolume, current);
        if (!row || !seen.insert(current).second)
            return nullptr;
        chain.push_back(current);
        if (row->fbh == 0)
            break;
        current = row->fbh;
    }
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < m_contentTree->topLevelItemCount() && !item; ++i)
        if (rowOf(m_contentTree->topLevelItem(i)) == chain.back())
            item = m_contentTree->topLevelItem(i);
    for (auto it = chain.rbegin() + 1; item && it != chain.rend(); ++it) {
        item->setExpanded(true);
        item = childWithRow(item, *it);
    }
    return item;
}

void MainWindow::clearRowSelection()
{
    store::ProgramState& state = store::programState();
    state.selectedBh.clear();
    m_biography->clear();
    m_shownBiography.clear();
    emptyContactBoxes();
    clearPicture();
    m_canvas->clearShapes();
    m_chartGroup->setTitle(QString());
    m_biographyGroup->setTitle(QString());
    m_photoGroup->setTitle(QString());
    m_states += statesAfterVolumeSelected(state.currentVolumeType);
    refreshCommands();
}

void MainWindow::emptyBiography()
{
    keepTypedBiography();
    m_biography->clear();
    m_shownBiography.clear();
}

void MainWindow::keepTypedBiography()
{
    const store::ProgramState& state = store::programState();
    if (state.selectedBh.empty() || m_biography->toPlainText() == m_shownBiography)
        return;
    const QString typed = m_biography->toPlainText();
    if (saveBiographyText(m_connection, state.currentVolume, store::selectedRowNumber(),
                          typed.toStdString()))
        m_shownBiography = typed;
    else
        ui::dialogs().messageBox(QStringLiteral("生平事迹没有保存：") +
                                     qs(m_connection.lastError()),
                                 ui::IconWarning, QStringLiteral("提示"));
}

void MainWindow::showPicture(const QByteArray& bytes, const QImage& decoded)
{
    setPhotoSource(QString(), bytes, decoded);
}

void MainWindow::clearPicture()
{
    ++m_photoSource;
    m_photoPath.clear();
    m_photoBytes.clear();
    m_photoDecoded = false;
    m_photo = QPixmap();
    m_picture->clear();
}

void MainWindow::emptyContactBoxes()
{
    // Typing there would write nowhere; the last member's texts must not linger.
    m_contact->clear();
    m_address->clear();
    m_shownContact.clear();
    m_shownAddress.clear();
    m_contact->setEnabled(false);
    m_address->setEnabled(false);
}

QSize MainWindow::photoBox() const
{
    return m_picture->size() * m_picture->devicePixelRatioF();
}

void MainWindow::setPhotoSource(const QString& path, const QByteArray& bytes, const QImage& decoded)
{
    clearPicture();
    m_photoPath = path;
    m_photoBytes = bytes;
    if (!decoded.isNull()) {
        m_photo = QPixmap::fromImage(decoded);
        m_photoDecoded = true;
        m_photoDecodedBox = photoBox();
    }
    fitPhoto();
}

void MainWindow::fitPhoto()
{
    requestPhoto();
    if (!m_photo.isNull())
        m_picture->setPixmap(
            m_photo.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

namespace
{

// A photo file as it now is: its path, size and time written.
QString decodedPhotoKey(const QString& path)
{
    const QFileInfo file(path);
    return path + QLatin1Char('\n') + QString::number(file.size()) + QLatin1Char('\n') +
           QString::number(file.lastModified().toMSecsSinceEpoch());
}

// Whether a picture decoded for `decodedFor` (empty: whole) serves `box`.
bool fitsWithin(const QSize& box, const QSize& decodedFor)
{
    return decodedFor.isEmpty() ||
           (box.width() <= decodedFor.width() && box.height() <= decodedFor.height());
}

} // namespace

void MainWindow::requestPhoto()
{
    if (m_photoPath.isEmpty() && m_photoBytes.isEmpty())
        return;
    const QSize box = photoBox();
    if (m_photoDecoded && (m_photo.isNull() || fitsWithin(box, m_photoDecodedBox)))
        return;
    const QSize stored = m_photoPath.isEmpty() ? photoSize(m_photoBytes) : photoSize(m_photoPath);
    const bool whole =
        stored.isValid() && stored.width() <= box.width() && stored.height() <= box.height();
    const QString path = m_photoPath;
    const QByteArray bytes = m_photoBytes;
    auto decode = [path, bytes, box] {
        return path.isEmpty() ? decodePhoto(bytes, box) : decodePhotoFile(path, box);
    };
    if (!stored.isValid() || qint64(stored.width()) * stored.height() <= kQuickPhotoPixels) {
        m_photo = QPixmap::fromImage(decode());
        m_photoDecoded = true;
        m_photoDecodedBox = whole ? QSize() : box;
        return;
    }
    const QString key = m_photoPath.isEmpty() ? QString() : decodedPhotoKey(m_photoPath);
    if (const DecodedPhoto* known = key.isEmpty() ? nullptr : m_decodedPhotos.object(key);
        known && fitsWithin(box, known->box)) {
        m_photo = QPixmap::fromImage(known->image);
        m_photoDecoded = true;
        m_photoDecodedBox = known->box;
        return;
    }
    if (m_photoDecode && m_photoDecode->isRunning())
        return; // asked again when it ends
    if (!m_photoDecode) {
        m_photoDecode = new QFutureWatcher<QImage>(this);
        connect(m_photoDecode, &QFutureWatcher<QImage>::finished, this,
                &MainWindow::onPhotoDecoded);
    }
    m_photoDecodeSource = m_photoSource;
    m_photoDecodeBox = whole ? QSize() : box;
    m_photoDecodeKey = key;
    m_photoDecode->setFuture(QtConcurrent::run(decode));
}

void MainWindow::onPhotoDecoded()
{
    const QImage image = m_photoDecode->result();
    if (!m_photoDecodeKey.isEmpty() && !image.isNull())
        m_decodedPhotos.insert(m_photoDecodeKey, new DecodedPhoto{image, m_photoDecodeBox},
                               qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    // A photo of a row no longer shown is dropped.
    if (m_photoDecodeSource == m_photoSource) {
        m_photo = QPixmap::fromImage(image);
        m_photoDecoded = true;
        m_photoDecodedBox = m_photoDecodeBox;
        if (m_photo.isNull())
            m_picture->clear();
    }
    fitPhoto();
}

void MainWindow::onMemberSelected()
{
    keepTypedBiography();
    store::ProgramState& state = store::programState();
    QTreeWidgetItem* item = selectedItem(m_contentTree);
    state.selectedBh = item ? std::to_string(item->data(0, Qt::UserRole).toInt()) : std::string();
    clearPicture();
    if (state.selectedBh.empty()) {
        emptyContactBoxes();
        return;
    }

    m_biography->show();
    const std::optional<RowDetails> row =
        readRowDetails(m_connection, state.currentVolume, store::selectedRowNumber());
    if (!row)
        return;
    state.selectedZf = row->zf;
    state.selectedName = shown(row->mz);
    state.selectedXc = row->xc;
    state.selectedFbh = std::to_string(row->fbh);
    const int maxPosition = maxDirectoryPosition(m_connection, state.currentVolume);

    showPhoto(row->bh, row->mz);
    m_biography->setPlainText(qs(shown(row->js)));
    m_shownBiography = m_biography->toPlainText();
    m_saveButton->setText(QStringLiteral("保存信息资料"));
    m_saveButton->setEnabled(false);
    m_saveButton->setFocus();
    m_contact->setEnabled(true);
    m_address->setEnabled(true);
    m_contact->setText(qs(shown(row->li)));
    m_address->setText(qs(shown(row->zz)));
    m_shownContact = m_contact->text();
    m_shownAddress = m_address->text();

    m_states += statesAfterRowSelected(state.currentVolumeType, row->fbh, row->sdh, maxPosition);
    refreshCommands();
    showRowPanel(row->fbh, row->fz);
}

void MainWindow::showPhoto(int bh, const std::string& storedName)
{
    const store::ProgramState& state = store::programState();
    const std::filesystem::path file =
        store::photoFileName(state.genealogyId, state.currentVolume, bh, storedName);
    std::error_code error;
    if (!file.empty() && std::filesystem::is_regular_file(file, error)) {
        // Fitted again once the row's layout is applied.
        setPhotoSource(qs(file.string()), QByteArray(), QImage());
        return;
    }
    clearPicture();
    m_photoGroup->setTitle(qs(state.selectedName) + QStringLiteral("没有上传照片"));
    m_picture->setPixmap(noPhotoPicture());
}

void MainWindow::showCanvasOrigin()
{
    // The chart opens at its top-left corner, or, when its title (drawn last,
    // over the root) lies beyond, on the title; once more after the events
    // that the drawing queued.
    const auto toTitle = [canvas = m_canvas] {
        canvas->showTopLeftOrShape(canvas->newestShapeId());
    };
    toTitle();
    QTimer::singleShot(0, m_canvas, toTitle);
}

void MainWindow::showRowPanel(int fbh, const std::string& fz)
{
    const store::ProgramState& state = store::programState();
    const PanelKind kind = panelKind(state.currentVolumeType, fbh);
    m_layout = memberPanelLayout(m_layout, kind, layoutInput());
    applyLayout(m_layout, false);
    const QString name = qs(state.selectedName);
    switch (kind) {
    case PanelKind::LineageDirectory:
        clearPicture();
        m_photoGroup->setTitle(QString());
        m_chartGroup->setTitle(name + QStringLiteral("五代世系图"));
        m_canvas->clearShapes();
        if (ui::isWindowRegistered(names::drawFiveGenerationChart()))
            ui::loadWindow(names::drawFiveGenerationChart());
        m_canvas->setZoomPercent(m_layout.canvasZoom);
        showCanvasOrigin();
        break;
    case PanelKind::LineageMember:
        m_photoGroup->setTitle(qs(fz) + QStringLiteral("[") + name + QStringLiteral("]的照片"));
        m_biographyGroup->setTitle(qs(fz) + QStringLiteral("[") + name + QStringLiteral("]的资料"));
        break;
    case PanelKind::BiographyEntry:
        m_biographyGroup->setTitle(name);
        m_photoGroup->setTitle(name);
        break;
    case PanelKind::Other:
        break;
    }
}

void MainWindow::saveBiography()
{
    store::ProgramState& state = store::programState();
    const std::string typed = m_biography->toPlainText().toStdString();
    if (typed == state.biographySnapshot || state.selectedBh.empty())
        return;
    if (saveBiographyText(m_connection, state.currentVolume, store::selectedRowNumber(), typed))
        m_shownBiography = m_biography->toPlainText();
    m_contact->setFocus();
}

void MainWindow::saveContact()
{
    const store::ProgramState& state = store::programState();
    if (state.selectedBh.empty() || m_contact->text() == m_shownContact)
        return;
    if (editor::saveContact(m_connection, state.currentVolume, store::selectedRowNumber(),
                            m_contact->text().toStdString()))
        m_shownContact = m_contact->text();
}

void MainWindow::saveAddress()
{
    const store::ProgramState& state = store::programState();
    if (state.selectedBh.empty() || m_address->text() == m_shownAddress)
        return;
    if (editor::saveAddress(m_connection, state.currentVolume, store::selectedRowNumber(),
                            m_address->text().toStdString()))
        m_shownAddress = m_address->text();
}

void MainWindow::onShowPhotoToggled(bool ticked)
{
    const store::ProgramState& state = store::programState();
    if (state.selectedBh.empty())
        return;
    saveShowPhoto(m_connection, state.currentVolume, store::selectedRowNumber(), ticked);
    m_photoGroup->setVisible(ticked);
    m_biographyGroup->setVisible(!ticked);
    m_layout.visible["分组框_图片"] = ticked;
    m_layout.visible["分组框_个人生平"] = !ticked;
}

void MainWindow::editBiography()
{
    if (store::programState().selectedBh.empty()) {
        ui::dialogs().messageBox(QStringLiteral("你还没有选择要编辑谁的生平呢,,请先选择!"),
                                 ui::IconInformation);
        return;
    }
    m_biography->setFocus();
}

} // namespace editor
