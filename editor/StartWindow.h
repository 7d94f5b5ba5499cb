#pragma once

#include "platform/db/Connection.h"

#include <QMainWindow>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace editor {

// The first window: shows the genealogy entered last, takes the three texts
// that identify a genealogy and the text mode, and opens the main window.
class StartWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit StartWindow(QWidget* parent = nullptr);

    // Window name of the main window in the window registry.
    static QString mainWindowName();

public Q_SLOTS:
    void onStartScriptChanged(int index);
    void onEnterClicked();
    void onStartExitButton();
    void onStartExitMenu();
    void minimizeStartWindow();
    void launchUpdater();
    void openManual();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void onStartWindowCreated();

    QLineEdit* m_location = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_hall = nullptr;
    QComboBox* m_script = nullptr;
    QPushButton* m_enter = nullptr;
    QPushButton* m_exit = nullptr;
    db::Connection m_connection;
};

} // namespace editor
