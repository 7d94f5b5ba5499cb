#pragma once

#include <QDialog>

class QTableWidget;
class QTableWidgetItem;

namespace db {
class Connection;
}

namespace editor {

// A grid of every row of the current volume plus an empty numbered row; each
// edited cell is written at once.
class AddMembersWindow : public QDialog
{
    Q_OBJECT
public:
    explicit AddMembersWindow(db::Connection& connection, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }

Q_SIGNALS:
    // A cell was written: the main window reloads its content tree.
    void rowsChanged();

private:
    void fillMemberGrid();
    void setMemberGridHeadings();
    void appendNumberedRow(int number);
    void setCellText(int row, int column, const QString& text);
    void onMemberGridCellChanged(QTableWidgetItem* item);

    db::Connection& m_connection;
    QTableWidget* m_grid = nullptr;
    bool m_filling = false;
};

} // namespace editor
