#pragma once

#include <QDialog>

class QLineEdit;

namespace db {
class Connection;
}

namespace editor {

// The form shared by the two directory dialogs: number, parent number and
// position (read-only) and the directory's name.
class DirectoryDialog : public QDialog
{
    Q_OBJECT
public:
    QLineEdit* nameBox() const { return m_name; }

protected:
    DirectoryDialog(db::Connection& connection, const QString& saveButtonName, QWidget* parent);
    virtual void save() = 0;

    db::Connection& m_connection;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_parent = nullptr;
    QLineEdit* m_position = nullptr;
    QLineEdit* m_name = nullptr;
};

// Inserts a directory row after the selected one.
class InsertDirectoryDialog : public DirectoryDialog
{
    Q_OBJECT
public:
    explicit InsertDirectoryDialog(db::Connection& connection, QWidget* parent = nullptr);

protected:
    void save() override; // insertDirectory
};

// Renames the selected row.
class ModifyDirectoryDialog : public DirectoryDialog
{
    Q_OBJECT
public:
    explicit ModifyDirectoryDialog(db::Connection& connection, QWidget* parent = nullptr);

protected:
    void save() override; // saveDirectoryChange
};

} // namespace editor
