#include "editor/AddMembersWindow.h"

#include "platform/db/Recordset.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Utf8.h"
#include "store/GridWrites.h"
#include "store/ProgramState.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace editor
{

using ui::qs;

namespace
{

// The text a cell held when it was last filled or written.
constexpr int kStoredText = Qt::UserRole + 1;

} // namespace

AddMembersWindow::AddMembersWindow(db::Connection& connection, QWidget* parent)
    : QDialog(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("AddMembersWindow"));
    setWindowTitle(QStringLiteral("添加成员"));
    resize(1000, 600);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("高级表格1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grid);

    fillMemberGrid();
    // Wide enough for every column, 在否 included, beside the scroll bar.
    int columns = 0;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        columns += m_grid->columnWidth(c);
    const int needed = columns + m_grid->verticalScrollBar()->sizeHint().width() +
                       2 * m_grid->frameWidth() + layout->contentsMargins().left() +
                       layout->contentsMargins().right();
    resize(std::max(width(), needed), height());
    connect(m_grid, &QTableWidget::itemChanged, this, &AddMembersWindow::onMemberGridCellChanged);
    m_grid->setCurrentCell(m_grid->rowCount() - 1, store::GridName);
    m_grid->setFocus();
}

void AddMembersWindow::setMemberGridHeadings()
{
    m_grid->setColumnCount(7);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("名        字"),
                                       QStringLiteral("父编号"), QStringLiteral("世代号"),
                                       QStringLiteral("关  系"), QStringLiteral("生平简历"),
                                       QStringLiteral("在否")});
    const int widths[] = {48, 200, 48, 48, 72, 500};
    for (int c = 0; c < 6; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->verticalHeader()->hide();
}

void AddMembersWindow::setCellText(int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setData(kStoredText, text);
    if (column == store::GridNumber) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setBackground(palette().window());
    }
    m_grid->setItem(row, column, item);
}

void AddMembersWindow::appendNumberedRow(int number)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    setCellText(row, store::GridNumber, QString::number(number));
    for (int c = 1; c < 7; ++c)
        setCellText(row, c, QString());
}

void AddMembersWindow::fillMemberGrid()
{
    m_filling = true;
    m_grid->clear();
    m_grid->setRowCount(0);
    setMemberGridHeadings();
    db::Recordset rs;
    rs.bind(m_connection);
    int lastNumber = 0;
    if (rs.openTableSorted(store::programState().currentVolume, "bh asc")) {
        m_grid->setRowCount(rs.recordCount());
        for (int r = 0; r < rs.recordCount(); ++r, rs.moveNext()) {
            lastNumber = int(rs.integer("bh"));
            setCellText(r, store::GridNumber, QString::number(lastNumber));
            setCellText(r, store::GridName, qs(rs.text("mz")));
            setCellText(r, store::GridParent, QString::number(rs.integer("fbh")));
            setCellText(r, store::GridGeneration, QString::number(rs.integer("sdh")));
            setCellText(r, store::GridRelation, qs(rs.text("fz")));
            setCellText(r, store::GridBiography, qs(rs.text("js")));
            setCellText(r, store::GridLiving, qs(rs.text("zf")));
        }
    }
    appendNumberedRow(lastNumber + 1);
    m_filling = false;
}

void AddMembersWindow::onMemberGridCellChanged(QTableWidgetItem* item)
{
    if (m_filling || item->column() == store::GridNumber)
        return;
    const QString text = item->text();
    if (text == item->data(kStoredText).toString())
        return;
    const int row = item->row();
    const int column = item->column();
    const int number = m_grid->item(row, store::GridNumber)->text().toInt();
    const store::EditResult result = store::writeGridCell(
        m_connection, store::programState().genealogyId, store::programState().currentVolume,
        number, column, text.toStdString());
    if (!result.ok) {
        ui::dialogs().messageBox(QStringLiteral("操作失败!.\r\n") +
                                     QString::fromStdString(result.error),
                                 ui::IconInformation);
        return;
    }
    {
        const QSignalBlocker block(m_grid);
        item->setData(kStoredText, text);
    }
    if (column == store::GridLiving && row == m_grid->rowCount() - 1) {
        m_filling = true;
        appendNumberedRow(number + 1);
        m_filling = false;
        m_grid->setCurrentCell(row + 1, store::GridNumber);
    }
    Q_EMIT rowsChanged();
}

} // namespace editor
