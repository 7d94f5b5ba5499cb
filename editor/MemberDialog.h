#pragma once

#include "store/MemberEdits.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace db {
class Connection;
}

namespace editor {

// Adds a sibling or a child of the selected row, or changes the selected row.
// Accepted after a successful save; the caller then reloads the content tree.
class MemberDialog : public QDialog
{
    Q_OBJECT
public:
    MemberDialog(db::Connection& connection, store::MemberDialogMode mode,
                 QWidget* parent = nullptr);

public Q_SLOTS:
    void saveMember();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void onMemberDialogCreated();

    db::Connection& m_connection;
    store::MemberDialogMode m_mode;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_parent = nullptr;
    QLineEdit* m_generation = nullptr;
    QLineEdit* m_trueFather = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_fatherName = nullptr;
    QComboBox* m_relation = nullptr;
    QComboBox* m_birthOrder = nullptr;
    QCheckBox* m_deceased = nullptr;
};

} // namespace editor
