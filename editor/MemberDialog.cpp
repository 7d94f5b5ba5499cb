#include "editor/MemberDialog.h"

#include "editor/ByteLengthValidator.h"
#include "editor/FormLayout.h"
#include "platform/ui/DialogService.h"
#include "store/ProgramState.h"
#include "platform/ui/Utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace editor {

using ui::qs;

MemberDialog::MemberDialog(db::Connection& connection, store::MemberDialogMode mode,
                           QWidget* parent)
    : QDialog(parent), m_connection(connection), m_mode(mode)
{
    setObjectName(QStringLiteral("MemberDialog"));
    buildControls();
    onMemberDialogCreated();
}

void MemberDialog::buildControls()
{
    setFixedSize(330, 210);
    placeLabel(this, QStringLiteral("编  号:"), 12, 12);
    m_number = placeEdit(this, QStringLiteral("编辑框_编号"), 70, 12, 80);
    placeLabel(this, QStringLiteral("父编号:"), 170, 12);
    m_parent = placeEdit(this, QStringLiteral("编辑框_父编号"), 230, 12, 80);
    placeLabel(this, QStringLiteral("图标号:"), 12, 44);
    m_generation = placeEdit(this, QStringLiteral("编辑框_世代号"), 70, 44, 80);
    m_trueFather = placeEdit(this, QStringLiteral("编辑框_真父编号"), 230, 44, 80);
    m_trueFather->hide();
    placeLabel(this, QStringLiteral("名 字:"), 12, 76, 60, QStringLiteral("标签2"));
    m_name = placeEdit(this, QStringLiteral("编辑框_名字"), 70, 76, 80);
    placeLabel(this, QStringLiteral("父名:"), 170, 76);
    m_fatherName = placeEdit(this, QStringLiteral("编辑框_父名"), 230, 76, 80);
    placeLabel(this, QStringLiteral("关系:"), 12, 108);
    m_relation = new QComboBox(this);
    m_relation->setObjectName(QStringLiteral("组合框_关系"));
    m_relation->setEditable(true);
    m_relation->addItems({QStringLiteral("子"), QStringLiteral("女")});
    m_relation->setGeometry(70, 108, 80, 24);
    placeLabel(this, QStringLiteral("排行:"), 170, 108);
    m_birthOrder = new QComboBox(this);
    m_birthOrder->setObjectName(QStringLiteral("组合框_排行"));
    m_birthOrder->setEditable(true);
    m_birthOrder->addItems({QStringLiteral("一"), QStringLiteral("1"), QStringLiteral("2"),
                            QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                            QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                            QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("嗣"),
                            QStringLiteral("养"), QStringLiteral("继"), QStringLiteral("赘"),
                            QString()});
    m_birthOrder->setGeometry(230, 108, 80, 24);
    m_deceased = new QCheckBox(QStringLiteral("故否"), this);
    m_deceased->setObjectName(QStringLiteral("选择框_故否"));
    m_deceased->setGeometry(70, 140, 80, 24);
    QPushButton* save = placeButton(this, QStringLiteral("按钮_保存"), QStringLiteral("保    存"), 60, 172);
    QPushButton* cancel = placeButton(this, QStringLiteral("按钮_取消"), QStringLiteral("取    消"), 180, 172);
    connect(save, &QPushButton::clicked, this, &MemberDialog::saveMember);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_name->installEventFilter(this);
    for (QLineEdit* readOnly : {m_number, m_parent, m_generation})
        readOnly->setReadOnly(true);
}

void MemberDialog::onMemberDialogCreated()
{
    const store::ProgramState& state = store::programState();
    const int selectedBh = store::selectedRowNumber();
    const store::MemberPresets p =
        store::memberPresets(m_connection, state.currentVolume, selectedBh, m_mode);
    setWindowTitle(qs(p.caption));
    m_number->setText(qs(p.number));
    m_parent->setText(qs(p.parent));
    m_parent->setReadOnly(!p.parentEditable);
    m_generation->setText(qs(p.generation));
    m_generation->setReadOnly(!p.generationEditable);
    m_trueFather->setText(qs(p.trueFather));
    m_fatherName->setText(qs(p.fatherName));
    m_relation->setCurrentText(qs(p.relation));
    m_birthOrder->setCurrentText(qs(p.birthOrder));
    m_deceased->setChecked(p.deceased);
    if (p.nameLimited) {
        m_name->setValidator(new ByteLengthValidator(4, m_name));
        m_name->setPlaceholderText(QStringLiteral("最多两个汉字"));
        m_name->setToolTip(QStringLiteral("名字最多两个汉字（4个字节）"));
    }
    m_name->setText(qs(p.name));
    m_name->setFocus();
}

bool MemberDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            saveMember();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MemberDialog::saveMember()
{
    store::MemberInput in;
    in.number = m_number->text().toStdString();
    in.parent = m_parent->text().toStdString();
    in.generation = m_generation->text().toStdString();
    in.trueFather = m_trueFather->text().toStdString();
    in.name = m_name->text().toStdString();
    in.fatherName = m_fatherName->text().toStdString();
    in.relation = m_relation->currentText().toStdString();
    in.birthOrder = m_birthOrder->currentText().toStdString();
    in.deceased = m_deceased->isChecked();

    const store::ProgramState& state = store::programState();
    const bool modify = m_mode == store::MemberDialogMode::ModifyMember;
    const store::EditResult result =
        modify ? store::modifyMember(m_connection, state.genealogyId, state.currentVolume,
                                     store::selectedRowNumber(), in)
               : store::insertMember(m_connection, state.currentVolume, in);
    const QString title = QStringLiteral("提示");
    if (!result.ok) {
        const QString failed =
            modify ? QStringLiteral("修改记录失败!") : QStringLiteral("插入记录失败");
        ui::dialogs().messageBox(
            result.error.empty() ? failed : failed + QStringLiteral("\r\n") + qs(result.error),
            ui::IconInformation, title);
        return;
    }
    ui::dialogs().messageBox(modify ? QStringLiteral("修改记录成功!") : QStringLiteral("插入记录成功"),
                             ui::IconInformation, title);
    accept();
}

} // namespace editor
