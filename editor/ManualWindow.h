#pragma once

#include <QDialog>

class QTextBrowser;

namespace editor {

// Shows the program's manual, whitebook/index.html of the program folder.
class ManualWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ManualWindow(QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitBrowser();

    QTextBrowser* m_browser = nullptr;
};

} // namespace editor
