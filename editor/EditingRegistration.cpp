#include "editor/EditingRegistration.h"

#include "editor/EditCommands.h"
#include "editor/ImportWindow.h"
#include "editor/MainWindow.h"
#include "editor/WindowNames.h"
#include "platform/db/Value.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "store/ProgramState.h"
#include "store/VolumeRows.h"

#include <QAction>

#include <optional>

namespace editor {

namespace {

// Runs `command` on the open main window, if there is one.
void onMainWindow(const std::function<void(MainWindow&)>& command)
{
    if (MainWindow* w = MainWindow::current())
        command(*w);
}

// The row that the content tree selects after a change.
enum class Show {
    NewRow,           // the highest row number: the row just inserted
    SelectedRow,      // the row that was selected (changed or moved)
    ParentOfSelected, // the parent of the row that was deleted
};

void reloadAfterEdit(MainWindow& w, int rowToShow)
{
    w.emptyBiography();
    w.showChangedRow(rowToShow);
}

// Registers a command that reloads the content tree when it changed rows;
// `edit` says which row to show then, or nothing when nothing changed.
void registerEdit(const QString& name, const std::function<std::optional<Show>(MainWindow&)>& edit)
{
    ui::registerWindow(name, [edit] {
        onMainWindow([&edit](MainWindow& w) {
            const store::ProgramState& state = store::programState();
            const int selected = store::selectedRowNumber();
            const int parent = static_cast<int>(db::leadingInteger(state.selectedFbh));
            const std::optional<Show> show = edit(w);
            if (!show)
                return;
            int row = selected;
            if (*show == Show::NewRow)
                row = store::maxRowNumber(w.connection(), state.currentVolume);
            else if (*show == Show::ParentOfSelected)
                row = parent;
            reloadAfterEdit(w, row);
        });
    });
}

std::optional<Show> shown(bool changed, Show show)
{
    return changed ? std::optional<Show>(show) : std::nullopt;
}

void showPictureChange(MainWindow& w, PictureChange change, const QByteArray& picture)
{
    if (change == PictureChange::Replaced)
        w.showPicture(picture);
    else if (change == PictureChange::Emptied)
        w.clearPicture();
}

} // namespace

void registerEditingWindows()
{
    registerEdit(names::memberDialog(), [](MainWindow& w) {
        const auto mode = store::MemberDialogMode(store::programState().memberDialogMode);
        return shown(runMemberDialog(w.connection(), mode, &w),
                     mode == store::MemberDialogMode::ModifyMember ? Show::SelectedRow
                                                                   : Show::NewRow);
    });
    registerEdit(names::checkFiveGenerations(), [](MainWindow& w) {
        return shown(checkFiveGenerations(w.connection(), &w), Show::NewRow);
    });
    registerEdit(names::insertDirectoryDialog(), [](MainWindow& w) {
        return shown(runInsertDirectory(w.connection(), &w), Show::NewRow);
    });
    registerEdit(names::modifyDirectoryDialog(), [](MainWindow& w) {
        return shown(runModifyDirectory(w.connection(), &w), Show::SelectedRow);
    });
    registerEdit(names::deleteEntry(), [](MainWindow& w) {
        const QString caption = w.toolbarAction(7) ? w.toolbarAction(7)->text() : QString();
        bool pictureEmptied = false;
        const bool deleted = deleteEntry(w.connection(), caption, &pictureEmptied);
        if (pictureEmptied)
            w.clearPicture();
        return shown(deleted, Show::ParentOfSelected);
    });

    // The moves keep the biography box and the moved directory selected.
    for (const auto& [name, direction] :
         {std::pair{names::moveDirectoryUp(), store::MoveDirection::Up},
          std::pair{names::moveDirectoryDown(), store::MoveDirection::Down}})
        ui::registerWindow(name, [direction] {
            onMainWindow([direction](MainWindow& w) {
                if (moveSelectedDirectory(w.connection(), direction))
                    w.showChangedRow(store::selectedRowNumber());
            });
        });

    ui::registerWindow(names::addPhoto(), [] {
        onMainWindow([](MainWindow& w) {
            // The panel shows the new photo before the box that says it was added.
            QByteArray picture;
            QImage decoded;
            const PictureChange change = addPhoto(w.connection(), w.photoBox(), &picture, &decoded,
                                                  [&] { w.showPicture(picture, decoded); });
            if (change != PictureChange::Replaced)
                showPictureChange(w, change, picture);
        });
    });
    ui::registerWindow(names::deletePhoto(), [] {
        onMainWindow([](MainWindow& w) { showPictureChange(w, deletePhoto(w.connection()), {}); });
    });
    registerEdit(names::importWindow(), [](MainWindow& w) {
        ImportWindow window(&w);
        return shown(ui::dialogs().execDialog(&window) == QDialog::Accepted, Show::SelectedRow);
    });
    ui::registerWindow(names::addMembersWindow(), [] {
        onMainWindow([](MainWindow& w) {
            runAddMembers(
                w.connection(), [&w] { reloadAfterEdit(w, store::selectedRowNumber()); }, &w);
        });
    });
}

} // namespace editor
