#pragma once

#include <QDialog>

class QTableWidget;

namespace db
{
class Connection;
}

namespace editor
{

// Sets the type of each volume: a grid of number, name and type, the type
// chosen from the volume type choices and stored at once.
class VolumeTypeWindow : public QDialog
{
    Q_OBJECT
  public:
    // `connection` must outlive the window.
    explicit VolumeTypeWindow(db::Connection& connection, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }

    // Stores `type` for the volume of grid row `row` (0 = first volume).
    // Refuses any text but a volume type, with a message.
    void saveVolumeType(int row, const QString& type);

  private:
    void fillVolumeTypeGrid();

    db::Connection& m_connection;
    QTableWidget* m_grid = nullptr;
};

} // namespace editor
