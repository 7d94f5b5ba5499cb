#include "editor/DirectoryDialog.h"

#include "editor/FormLayout.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Utf8.h"
#include "store/DirectoryEdits.h"
#include "store/ProgramState.h"

#include <QLineEdit>
#include <QPushButton>

namespace editor
{

using ui::qs;

DirectoryDialog::DirectoryDialog(db::Connection& connection, const QString& saveButtonName,
                                 QWidget* parent)
    : QDialog(parent), m_connection(connection)
{
    setFixedSize(330, 150);
    placeLabel(this, QStringLiteral("编  号:"), 12, 12);
    m_number = placeEdit(this, QStringLiteral("编辑框_编号"), 70, 12, 80);
    placeLabel(this, QStringLiteral("父编号:"), 170, 12);
    m_parent = placeEdit(this, QStringLiteral("编辑框_父编号"), 230, 12, 80);
    placeLabel(this, QStringLiteral("图标号:"), 12, 44);
    m_position = placeEdit(this, QStringLiteral("编辑框_世代号"), 70, 44, 80);
    placeLabel(this, QStringLiteral("目录名:"), 12, 76, 60, QStringLiteral("标签2"));
    m_name = placeEdit(this, QStringLiteral("编辑框_名字"), 70, 76, 240);
    for (QLineEdit* readOnly : {m_number, m_parent, m_position})
        readOnly->setReadOnly(true);
    QPushButton* saveButton =
        placeButton(this, saveButtonName, QStringLiteral("保    存"), 60, 112);
    QPushButton* cancel =
        placeButton(this, QStringLiteral("按钮_取消"), QStringLiteral("取    消"), 180, 112);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

InsertDirectoryDialog::InsertDirectoryDialog(db::Connection& connection, QWidget* parent)
    : DirectoryDialog(connection, QStringLiteral("按钮_保存插入目录"), parent)
{
    setObjectName(QStringLiteral("InsertDirectoryDialog"));
    setWindowTitle(QStringLiteral("插入目录"));
    const std::string& table = store::programState().currentVolume;
    m_number->setText(QString::number(store::maxRowNumber(m_connection, table) + 1));
    m_position->setText(QString::number(
        store::proposedDirectoryPosition(m_connection, table, store::selectedRowNumber(),
                                         store::programState().insertAfterPosition)));
    m_parent->setText(QStringLiteral(" 0"));
    m_name->setFocus();
}

void InsertDirectoryDialog::save()
{
    const std::string& table = store::programState().currentVolume;
    const store::EditResult result =
        store::insertDirectory(m_connection, table, m_number->text().toInt(),
                               m_name->text().toStdString(), m_position->text().toInt());
    if (!result.ok) {
        ui::dialogs().messageBox(QStringLiteral("插入目录失败"), ui::IconInformation,
                                 QStringLiteral("提示"));
        return;
    }
    ui::dialogs().messageBox(QStringLiteral("插入目录成功"), ui::IconInformation,
                             QStringLiteral("提示"));
    accept();
}

ModifyDirectoryDialog::ModifyDirectoryDialog(db::Connection& connection, QWidget* parent)
    : DirectoryDialog(connection, QStringLiteral("按钮_保存修改目录"), parent)
{
    setObjectName(QStringLiteral("ModifyDirectoryDialog"));
    const store::ProgramState& state = store::programState();
    const store::VolumeRow row =
        store::readRow(m_connection, state.currentVolume, store::selectedRowNumber())
            .value_or(store::VolumeRow{});
    setWindowTitle(QStringLiteral("修改[ ") + qs(row.mz) + QStringLiteral(" ]的资料"));
    m_number->setText(qs(state.selectedBh));
    m_name->setText(qs(row.mz));
    m_parent->setText(QString::number(row.fbh));
    m_position->setText(QString::number(row.sdh));
    m_name->setFocus();
}

void ModifyDirectoryDialog::save()
{
    const store::ProgramState& state = store::programState();
    const store::EditResult result = store::renameDirectory(
        m_connection, state.genealogyId, state.currentVolume, store::selectedRowNumber(),
        m_name->text().toStdString(), m_position->text().toStdString());
    if (!result.ok) {
        ui::dialogs().messageBox(result.error.empty()
                                     ? QStringLiteral("修改目录失败")
                                     : QStringLiteral("修改目录失败\r\n") + qs(result.error),
                                 ui::IconInformation, QStringLiteral("提示"));
        return;
    }
    accept();
}

} // namespace editor
