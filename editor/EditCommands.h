#pragma once

#include "store/DirectoryEdits.h"
#include "store/MemberEdits.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace db {
class Connection;
}

namespace editor {

// The editing commands of the main window. Each works on the main window's
// connection and the shared selection, talks to the user through the dialog
// service, and returns true when rows of the volume changed (the main window
// then empties its biography box and reloads the content tree).

// Opens the member dialog in a mode (the caller checked the selection).
bool runMemberDialog(db::Connection& conn, store::MemberDialogMode mode, QWidget* parent = nullptr);

// 插入子代: asks for a selection, refuses a sixth generation, then opens the
// member dialog.
bool checkFiveGenerations(db::Connection& conn, QWidget* parent = nullptr);

bool runInsertDirectory(db::Connection& conn, QWidget* parent = nullptr);
bool runModifyDirectory(db::Connection& conn, QWidget* parent = nullptr);

// 上移目录 / 下移目录 on the selected row.
bool moveSelectedDirectory(db::Connection& conn, store::MoveDirection direction);

// Deletes the selected row with everything below it, after asking. The kind
// follows the caption of the toolbar's delete button ("删除记录" or
// "删除目录"). *pictureEmptied is set when a biography entry's photo went.
bool deleteEntry(db::Connection& conn, const QString& deleteCaption, bool* pictureEmptied = nullptr);

// What the member panel's picture shows after a photo command.
enum class PictureChange { Unchanged, Replaced, Emptied };

// 加入照片: asks for a JPEG, BMP or GIF file and stores its bytes as the
// selected row's photo. A file that holds no picture is refused, and a photo
// that cannot be written leaves the panel as it was. *picture receives the
// bytes the panel shows, *shown their picture decoded to fit `box` (the
// decode runs off the window thread, the windows painted meanwhile);
// `written` runs once the photo is written, before the box that says so.
PictureChange addPhoto(db::Connection& conn, const QSize& box, QByteArray* picture, QImage* shown,
                       const std::function<void()>& written = {});

// 删除照片: deletes the selected row's photo after asking.
PictureChange deletePhoto(db::Connection& conn);

// Opens the add-members grid; `rowsChanged` runs after every written cell.
void runAddMembers(db::Connection& conn, const std::function<void()>& rowsChanged,
                   QWidget* parent = nullptr);

} // namespace editor
