#include "editor/VolumeTypeWindow.h"

#include "editor/VolumeCatalog.h"
#include "platform/ui/DialogService.h"
#include "store/ProgramState.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace editor
{

namespace
{

QStringList typeChoices()
{
    QStringList choices;
    for (const std::string& choice : store::programState().volumeTypeChoices)
        choices.append(QString::fromStdString(choice));
    if (choices.isEmpty())
        choices = {QStringLiteral("传记"), QStringLiteral("世系")};
    return choices;
}

QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

VolumeTypeWindow::VolumeTypeWindow(db::Connection& connection, QWidget* parent)
    : QDialog(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("VolumeTypeWindow"));
    setWindowTitle(QStringLiteral("设置卷类型"));
    setFixedSize(211, 411);
    move(50, 50);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("高级表格2"));
    m_grid->setGeometry(6, 9, 190, 360);
    m_grid->verticalHeader()->hide();
    fillVolumeTypeGrid();
}

void VolumeTypeWindow::fillVolumeTypeGrid()
{
    const QSignalBlocker block(m_grid);
    m_grid->clear();
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("卷名"), QStringLiteral("卷类型")});
    // The type column is wide enough for its drop-down box to show a whole
    // type with the arrow beside it.
    m_grid->setColumnWidth(0, 48);
    m_grid->setColumnWidth(1, 64);
    int typeWidth = 48;

    const std::vector<VolumeEntry> volumes = readVolumes(m_connection);
    m_grid->setRowCount(static_cast<int>(volumes.size()));
    const QStringList choices = typeChoices();
    for (int row = 0; row < static_cast<int>(volumes.size()); ++row) {
        const VolumeEntry& volume = volumes[static_cast<std::size_t>(row)];
        auto* number = readOnlyItem(QString::number(volume.bh));
        number->setData(Qt::UserRole, volume.bh);
        m_grid->setItem(row, 0, number);
        m_grid->setItem(row, 1, readOnlyItem(QString::fromStdString(volume.mz)));
        m_grid->setItem(row, 2, readOnlyItem(QString::fromStdString(volume.nx)));
        auto* box = new QComboBox(m_grid);
        box->addItems(choices);
        box->setCurrentIndex(box->findText(QString::fromStdString(volume.nx)));
        m_grid->setCellWidget(row, 2, box);
        typeWidth = std::max(typeWidth, box->sizeHint().width());
        connect(box, &QComboBox::activated, this,
                [this, row, box](int) { saveVolumeType(row, box->currentText()); });
    }
    m_grid->setColumnWidth(2, typeWidth);
}

void VolumeTypeWindow::saveVolumeType(int row, const QString& type)
{
    QTableWidgetItem* number = m_grid->item(row, 0);
    if (!number)
        return;
    const std::string text = type.toStdString();
    if (!isVolumeType(text)) {
        ui::dialogs().messageBox(QStringLiteral("卷类型只能是“世系”或“传记”！"),
                                 ui::IconInformation);
        return;
    }
    if (editor::saveVolumeType(m_connection, number->data(Qt::UserRole).toInt(), text))
        m_grid->item(row, 2)->setText(type);
}

} // namespace editor
