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
#include "platform/ui/DialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"
#include "platform/ui/Utf8.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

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

void addContentItems(QTreeWidgetItem* parent, QTreeWidget* tree,
                     const std::vector<ContentItem>& rows)
{
    for (const ContentItem& row : rows) {
        const QString name = qs(traditional() ? text::convertToTraditional(row.mz) : row.mz);
        auto* item =
            parent ? new QTreeWidgetItem(parent, {name}) : new QTreeWidgetItem(tree, {name});
        item->setData(0, Qt::UserRole, row.bh);
        item->setData(0, Qt::UserRole + 1, row.sdh);
        if (row.hasChildren) {
            auto* placeholder = new QTreeWidgetItem(item, {QStringLiteral("添加中")});
            placeholder->setData(0, Qt::UserRole, 0);
            placeholder->setData(0, Qt::UserRole + 1, row.sdh);
        }
    }
}

} // namespace

void MainWindow::onVolumeSelected()
{
    store::ProgramState& state = store::programState();
    state.selectedBh.clear();
    m_biography->clear();
    {
        const QSignalBlocker block(m_contentTree);
        m_contentTree->clear();
    }
    m_picture->clear();
    m_canvas->clearShapes();
    m_chartGroup->setTitle(QString());
    m_biographyGroup->setTitle(QString());
    m_photoGroup->setTitle(QString());

    QTreeWidgetItem* item = m_volumeTree->currentItem();
    if (item && item->text(0).contains(QStringLiteral("卷"))) {
        state.currentVolume = item->text(0).toStdString();
        state.currentVolumeBh = std::to_string(item->data(0, Qt::UserRole).toInt());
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
    m_layout.visible["图片框4"] = biography;
    findChild<QWidget*>(QStringLiteral("图片框4"))->setVisible(biography);
}

void MainWindow::fillContentTree(QTreeWidgetItem* item)
{
    const store::ProgramState& state = store::programState();
    if (!state.mainConnectionOpen)
        return;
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

void MainWindow::emptyBiography()
{
    m_biography->clear();
}

void MainWindow::showPicture(const QByteArray& bytes)
{
    QPixmap picture;
    if (!picture.loadFromData(bytes)) {
        m_picture->clear();
        return;
    }
    m_picture->setPixmap(
        picture.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void MainWindow::clearPicture()
{
    m_picture->clear();
}

void MainWindow::onMemberSelected()
{
    store::ProgramState& state = store::programState();
    QTreeWidgetItem* item = m_contentTree->currentItem();
    state.selectedBh = item ? std::to_string(item->data(0, Qt::UserRole).toInt()) : std::string();
    m_picture->clear();
    if (state.selectedBh.empty())
        return;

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
    m_saveButton->setText(QStringLiteral("保存信息资料"));
    m_saveButton->setEnabled(false);
    m_saveButton->setFocus();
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
        const QPixmap photo = loadPhoto(qs(file.string()));
        if (!photo.isNull())
            m_picture->setPixmap(
                photo.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return;
    }
    m_photoGroup->setTitle(qs(state.selectedName) + QStringLiteral("没有上传照片"));
    m_picture->setPixmap(noPhotoPicture());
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
        m_picture->clear();
        m_photoGroup->setTitle(QString());
        m_chartGroup->setTitle(name + QStringLiteral("五代世系图"));
        m_canvas->clearShapes();
        if (ui::isWindowRegistered(names::drawFiveGenerationChart()))
            ui::loadWindow(names::drawFiveGenerationChart());
        m_canvas->setZoomPercent(m_layout.canvasZoom);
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
    saveBiographyText(m_connection, state.currentVolume, store::selectedRowNumber(), typed);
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
