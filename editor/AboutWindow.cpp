#include "editor/AboutWindow.h"

#include "editor/ManualWindow.h"
#include "platform/ui/DialogService.h"

#include <QLabel>

namespace editor
{

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("关于窗口"));
    setFixedSize(380, 250);

    auto* about = new QLabel(this);
    about->setObjectName(QStringLiteral("标签_关于"));
    about->setGeometry(20, 20, 340, 150);
    about->setWordWrap(true);
    about->setText(QStringLiteral("岚禾舟通用宗谱管理系统 3.8\n\n"
                                  "编修宗谱卷次、目录、成员、传记与照片，\n"
                                  "输出世系图、世系表、传记与统计表。\n\n"
                                  "意见与建议请告知本谱编修组。"));

    auto* link = new QLabel(this);
    link->setObjectName(QStringLiteral("超级链接框_手册"));
    link->setGeometry(20, 190, 340, 24);
    link->setText(QStringLiteral("<a href=\"whitebook/index.html\">岚禾舟宗谱使用手册</a>"));
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, [this] {
        ManualWindow manual(this);
        ui::dialogs().execDialog(&manual);
    });
}

} // namespace editor
