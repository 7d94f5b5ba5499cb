#include "biographies/RegisterSheetWindow.h"

#include "biographies/FormRows.h"
#include "biographies/RegisterSheet.h"
#include "platform/ui/Utf8.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace biographies
{

RegisterSheetWindow::RegisterSheetWindow(QWidget* parent) : sheets::OutputDialog(parent)
{
    setWindowTitle(QStringLiteral("增改人员登记表窗口"));
    m_nameBox = new QLineEdit(this);
    m_nameBox->setObjectName(QStringLiteral("编辑框_姓氏"));
    m_hallBox = new QLineEdit(this);
    m_hallBox->setObjectName(QStringLiteral("编辑框_传堂号"));
    m_print = new QPushButton(QStringLiteral("新增修改表到EXCEL"), this);
    m_print->setObjectName(QStringLiteral("新增人员表打印"));

    auto* grid = new QGridLayout(this);
    addFormRow(grid, QStringLiteral("谱名："), m_nameBox);
    addFormRow(grid, QStringLiteral("堂号："), m_hallBox);
    addFormRow(grid, m_print);

    const store::StartSettings settings = store::readStartSettings();
    m_nameBox->setText(ui::qs(settings.name));
    m_hallBox->setText(ui::qs(settings.hall));
    connectOutputButton(m_print, [this] { exportRegisterSheet(); });
    // Room for the whole title beside the window manager's buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
}

void RegisterSheetWindow::exportRegisterSheet()
{
    biographies::exportRegisterSheet(store::programState().genealogyId,
                                     m_nameBox->text().toStdString(),
                                     m_hallBox->text().toStdString());
}

} // namespace biographies
