#include "editor/EditingRegistration.h"

#include "editor/EditCommands.h"
#include "editor/ImportWindow.h"
#include "editor/MainWindow.h"
#include "editor/WindowNames.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "store/ProgramState.h"

#include <QAction>

namespace editor {

namespace {

// Runs `command` on the open main window, if there is one.
void onMainWindow(const std::function<void(MainWindow&)>& command)
{
    if (MainWindow* w = MainWindow::current())
        command(*w);
}

void reloadAfterEdit(MainWindow& w)
{
    w.emptyBiography();
    w.fillContentTree();
}

// Registers a command that reloads the content tree when it changed rows.
void registerEdit(const QString& name, const std::function<bool(MainWindow&)>& edit)
{
    ui::registerWindow(name, [edit] {
        onMainWindow([&edit](MainWindow& w) {
            if (edit(w))
                reloadAfterEdit(w);
        });
    });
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
        return runMemberDialog(w.connection(), mode, &w);
    });
    registerEdit(names::checkFiveGenerations(),
                 [](MainWindow& w) { return checkFiveGenerations(w.connection(), &w); });
    registerEdit(names::insertDirectoryDialog(),
                 [](MainWindow& w) { return runInsertDirectory(w.connection(), &w); });
    registerEdit(names::modifyDirectoryDialog(),
                 [](MainWindow& w) { return runModifyDirectory(w.connection(), &w); });
    registerEdit(names::deleteEntry(), [](MainWindow& w) {
        const QString caption = w.toolbarAction(7) ? w.toolbarAction(7)->text() : QString();
        bool pictureEmptied = false;
        const bool deleted = deleteEntry(w.connection(), caption, &pictureEmptied);
        if (pictureEmptied)
            w.clearPicture();
        return deleted;
    });

    // The moves refill the tree but keep the biography box.
    for (const auto& [name, direction] :
         {std::pair{names::moveDirectoryUp(), store::MoveDirection::Up},
          std::pair{names::moveDirectoryDown(), store::MoveDirection::Down}})
        ui::registerWindow(name, [direction] {
            onMainWindow([direction](MainWindow& w) {
                if (moveSelectedDirectory(w.connection(), direction))
                    w.fillContentTree();
            });
        });

    ui::registerWindow(names::addPhoto(), [] {
        onMainWindow([](MainWindow& w) {
            QByteArray picture;
            showPictureChange(w, addPhoto(w.connection(), &picture), picture);
        });
    });
    ui::registerWindow(names::deletePhoto(), [] {
        onMainWindow([](MainWindow& w) { showPictureChange(w, deletePhoto(w.connection()), {}); });
    });
    registerEdit(names::importWindow(), [](MainWindow& w) {
        ImportWindow window(&w);
        return ui::dialogs().execDialog(&window) == QDialog::Accepted;
    });
    ui::registerWindow(names::addMembersWindow(), [] {
        onMainWindow([](MainWindow& w) {
            runAddMembers(w.connection(), [&w] { reloadAfterEdit(w); }, &w);
        });
    });
}

} // namespace editor
