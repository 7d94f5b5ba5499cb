#include "editor/EditCommands.h"

#include "editor/AddMembersWindow.h"
#include "editor/DirectoryDialog.h"
#include "editor/MemberDialog.h"
#include "editor/PanelPictures.h"
#include "platform/image/PictureLimits.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/PaintedWhileBusy.h"
#include "store/EntryDeletion.h"
#include "store/GenealogyStore.h"
#include "store/PhotoFiles.h"
#include "store/ProgramState.h"

#include <QFile>

namespace editor
{

namespace
{

// The stored name of the selected row (photo files carry it).
std::string selectedStoredName(db::Connection& conn)
{
    const store::ProgramState& state = store::programState();
    const auto row = store::readRow(conn, state.currentVolume, store::selectedRowNumber());
    return row ? row->mz : state.selectedName;
}

bool accepted(int result)
{
    return result == QDialog::Accepted;
}

} // namespace

bool runMemberDialog(db::Connection& conn, store::MemberDialogMode mode, QWidget* parent)
{
    MemberDialog dialog(conn, mode, parent);
    return accepted(ui::dialogs().execDialog(&dialog));
}

bool checkFiveGenerations(db::Connection& conn, QWidget* parent)
{
    store::ProgramState& state = store::programState();
    state.memberDialogMode = store::InsertChild;
    if (state.selectedBh.empty()) {
        ui::dialogs().messageBox(QStringLiteral("你还没有选择要插入谁的子代呢,,请先选择!"),
                                 ui::IconInformation);
        return false;
    }
    if (store::checkFiveGenerations(conn, state.currentVolume, store::selectedRowNumber()) ==
        store::FiveGenerationCheck::TooDeep) {
        ui::dialogs().messageBox(QStringLiteral("世代已经五代，请新建目录！"));
        return false;
    }
    return runMemberDialog(conn, store::MemberDialogMode::InsertChild, parent);
}

bool runInsertDirectory(db::Connection& conn, QWidget* parent)
{
    InsertDirectoryDialog dialog(conn, parent);
    return accepted(ui::dialogs().execDialog(&dialog));
}

bool runModifyDirectory(db::Connection& conn, QWidget* parent)
{
    ModifyDirectoryDialog dialog(conn, parent);
    return accepted(ui::dialogs().execDialog(&dialog));
}

bool moveSelectedDirectory(db::Connection& conn, store::MoveDirection direction)
{
    const store::ProgramState& state = store::programState();
    if (state.selectedBh.empty() || state.selectedBh == "0")
        return false;
    return store::moveDirectory(conn, state.currentVolume, store::selectedRowNumber(), direction)
        .ok;
}

bool deleteEntry(db::Connection& conn, const QString& deleteCaption, bool* pictureEmptied)
{
    const store::ProgramState& state = store::programState();
    if (state.selectedBh.empty()) {
        ui::dialogs().messageBox(QStringLiteral("您还没有选择要删除的目录呢！"),
                                 ui::IconInformation, QStringLiteral("友情提示"));
        return false;
    }
    if (ui::dialogs().messageBox(QStringLiteral("您真的要删除选中的目录吗？\r\n"
                                                "注意!这将删除该目录下所有内容并不可恢复!!"),
                                 ui::OkCancel + ui::IconWarning, QStringLiteral("删除提示")) != 0)
        return false;
    store::EntryKind kind = store::EntryKind::Member;
    if (deleteCaption == QStringLiteral("删除目录"))
        kind = state.currentVolumeType == "传记" ? store::EntryKind::BiographyEntry
                                                 : store::EntryKind::LineageDirectory;
    const store::DeletionResult r =
        store::deleteEntry(conn, state.genealogyId, state.currentVolume, store::selectedRowNumber(),
                           kind, state.selectedName);
    if (!r.result.ok) {
        ui::dialogs().messageBox(QStringLiteral("删除失败！") +
                                     QString::fromStdString(r.result.error),
                                 ui::IconStop, QStringLiteral("友情提示"));
        return false;
    }
    if (pictureEmptied)
        *pictureEmptied = kind == store::EntryKind::BiographyEntry;
    ui::dialogs().messageBox(QStringLiteral("删除成功！"), ui::IconInformation,
                             QStringLiteral("友情提示"));
    return true;
}

PictureChange addPhoto(db::Connection& conn, const QSize& box, QByteArray* picture, QImage* shown,
                       const std::function<void()>& written)
{
    const store::ProgramState& state = store::programState();
    if (state.selectedBh.empty()) {
        ui::dialogs().messageBox(QStringLiteral("你还没有选择给谁放照片呢!"), ui::IconInformation);
        return PictureChange::Unchanged;
    }
    store::ensureGenealogyFolders(state.genealogyId);
    // A JPEG may be named .jpeg, and a PNG is shown and printed as well.
    const QString file = ui::dialogs().openFileName(
        QString(), QString(),
        QStringLiteral("*.jpg (*.jpg *.jpeg);;*.bmp (*.bmp);;*.gif (*.gif);;*.png (*.png)"));
    if (file.isEmpty())
        return PictureChange::Unchanged;
    QFile source(file);
    QByteArray bytes;
    if (source.open(QIODevice::ReadOnly))
        bytes = source.readAll();
    if (bytes.isEmpty()) {
        *picture = bytes;
        ui::dialogs().messageBox(QStringLiteral("请先放入照片!"));
        return PictureChange::Emptied;
    }
    if (image::judgePicture(bytes).verdict == image::PictureVerdict::TooLarge) {
        ui::dialogs().messageBox(photoTooLargeText());
        return PictureChange::Unchanged;
    }
    QImage decoded;
    {
        const ui::BusyCursor busy;
        const ui::PaintedWhileBusy painted;
        decoded = ui::keepPaintedWhile([&] { return decodePhoto(bytes, box); });
    }
    if (decoded.isNull()) {
        ui::dialogs().messageBox(QStringLiteral("加入照片失败!所选文件不是图片，照片没有改变。"));
        return PictureChange::Unchanged;
    }
    std::string reason;
    if (!store::writePhoto(state.genealogyId, state.currentVolume, store::selectedRowNumber(),
                           selectedStoredName(conn), bytes.toStdString(), &reason)) {
        // The reason (disk full, no permission, ...) and that nothing changed.
        ui::dialogs().messageBox(QStringLiteral("加入照片失败!") + QString::fromStdString(reason) +
                                 QStringLiteral("，照片没有改变。"));
        return PictureChange::Unchanged;
    }
    *picture = bytes;
    *shown = decoded;
    if (written)
        written();
    ui::dialogs().messageBox(QStringLiteral("加入照片成功!"));
    return PictureChange::Replaced;
}

PictureChange deletePhoto(db::Connection& conn)
{
    const store::ProgramState& state = store::programState();
    if (state.selectedBh.empty()) {
        ui::dialogs().messageBox(QStringLiteral("您还没有选择要删除的图片呢！"),
                                 ui::IconInformation, QStringLiteral("友情提示"));
        return PictureChange::Unchanged;
    }
    if (ui::dialogs().messageBox(QStringLiteral("您真的要删除选中的图片吗？注意!删除后不可恢复!!"),
                                 ui::OkCancel + ui::IconWarning, QStringLiteral("删除提示")) != 0)
        return PictureChange::Unchanged;
    if (!store::deletePhoto(state.genealogyId, state.currentVolume, store::selectedRowNumber(),
                            selectedStoredName(conn))) {
        ui::dialogs().messageBox(QStringLiteral("删除照片失败!"), ui::IconStop);
        return PictureChange::Unchanged;
    }
    ui::dialogs().messageBox(QStringLiteral("删除照片成功!"), ui::IconInformation);
    return PictureChange::Emptied;
}

void runAddMembers(db::Connection& conn, const std::function<void()>& rowsChanged, QWidget* parent)
{
    AddMembersWindow window(conn, parent);
    QObject::connect(&window, &AddMembersWindow::rowsChanged, &window, [&rowsChanged] {
        if (rowsChanged)
            rowsChanged();
    });
    ui::dialogs().execDialog(&window);
}

} // namespace editor
