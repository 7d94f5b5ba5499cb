#include "biographies/StatisticsWindow.h"

#include "biographies/FormRows.h"
#include "biographies/StatisticsSheet.h"
#include "store/ProgramState.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace biographies
{

StatisticsWindow::StatisticsWindow(QWidget* parent)
    : sheets::OutputWindow(sheets::OutputFamily::Statistics, false, parent)
{
    setWindowTitle(QStringLiteral("世系_数据统计窗口"));
    m_generate = new QPushButton(QStringLiteral("世系_数据统计置表"), this);
    m_generate->setObjectName(QStringLiteral("查询按钮_世系数据统计"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("透明标签1"));

    auto* grid = new QGridLayout(this);
    addFormRow(grid, QStringLiteral("姓氏谱名："), nameBox());
    addFormRow(grid, QStringLiteral("堂  号："), hallBox());
    addFormRow(grid, QStringLiteral("卷次："), volumeBox());
    addFormRow(grid, QStringLiteral("繁简："), scriptBox());
    addFormRow(grid, QStringLiteral("字体："), fontBox(), fontButton());
    addFormRow(grid, progressBar(), true);
    addFormRow(grid, m_status, true);
    addFormRow(grid, m_generate);

    // Without a lineage volume there is nothing to count.
    m_generate->setEnabled(!outputVolume().empty());
    connectOutputButton(m_generate, [this] { exportStatistics(); });
}

void StatisticsWindow::exportStatistics()
{
    beginOutput(m_generate);
    const store::ProgramState& state = store::programState();
    if (biographies::exportStatistics(connection(), state.genealogyId, outputVolume(),
                                      state.outputFont)) {
        m_status->setText(QStringLiteral("置数据完毕！"));
        accept();
        return;
    }
    m_generate->setEnabled(true);
}

} // namespace biographies
