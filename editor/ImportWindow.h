#pragma once

#include "platform/db/Connection.h"

#include <QDialog>

class QComboBox;
class QProgressBar;
class QPushButton;

namespace editor {

// Replaces every row of one volume with the rows of one sheet of a workbook
// (.xlsx, .ods or .xls) that the user chooses.
class ImportWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ImportWindow(QWidget* parent = nullptr);
    ~ImportWindow() override;

public Q_SLOTS:
    void openImportWorkbook();
    void importSheetRows();
    void reject() override;

private:
    void onImportWindowCreated();
    void listWorkbookSheets();
    void setReading(bool reading);

    bool m_reading = false;
    bool m_cancelReading = false;
    bool m_closeAfterReading = false;
    bool m_importWasEnabled = false;

    db::Connection m_connection;
    QString m_file; // the workbook read
    QComboBox* m_sheets = nullptr;
    QComboBox* m_volumes = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_import = nullptr;
};

} // namespace editor
