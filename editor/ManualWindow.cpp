#include "editor/ManualWindow.h"

#include "store/Folders.h"

#include <QTextBrowser>
#include <QUrl>

namespace editor {

ManualWindow::ManualWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ManualWindow"));
    setWindowTitle(QStringLiteral("岚禾舟宗谱管理系统使用说明"));
    setGeometry(50, 50, 800, 600);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("超文本浏览框1"));
    m_browser->setOpenExternalLinks(false);
    m_browser->move(4, 4);
    fitBrowser();
    const auto page = store::programFolder() / "whitebook" / "index.html";
    m_browser->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

void ManualWindow::fitBrowser()
{
    m_browser->resize(width() - 16, height() - 40);
}

void ManualWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitBrowser();
}

} // namespace editor
