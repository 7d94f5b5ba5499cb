// Volume commands of the main window: the volume tree, appending and
// deleting volumes, descriptions, types and compaction.
#include "editor/MainWindow.h"

#include "editor/VolumeCatalog.h"
#include "editor/VolumeTypeWindow.h"
#include "platform/db/Compaction.h"
#include "platform/db/Value.h"
#include "platform/ui/DialogService.h"
#include "store/Folders.h"
#include "store/ProgramState.h"

#include <QTreeWidget>
#include <algorithm>
#include <optional>

namespace editor
{

namespace
{

// Asks for a count; false when cancelled. A text that is no whole number
// leaves `count` empty and is refused like a count out of range.
bool askCount(const QString& prompt, const QString& title, std::optional<long long>* count)
{
    QString value = QStringLiteral("1");
    if (!ui::dialogs().inputText(prompt, title, &value))
        return false;
    *count = typedCount(value.toStdString());
    return true;
}

const QString tooManyToAppend()
{
    return QStringLiteral("插入卷数与已有卷数之和超出99卷!请重新输入!!!");
}

} // namespace

void MainWindow::fillVolumeTree()
{
    // An empty catalogue asks for volumes until some exist or the user
    // cancels or is refused.
    for (;;) {
        if (!store::programState().mainConnectionOpen)
            return;
        const std::vector<VolumeEntry> volumes = readVolumes(m_connection);
        {
            const QSignalBlocker block(m_volumeTree);
            m_volumeTree->clear();
            for (const VolumeEntry& volume : volumes) {
                auto* item = new QTreeWidgetItem(m_volumeTree, {QString::fromStdString(volume.mz)});
                item->setData(0, Qt::UserRole, volume.bh);
                item->setData(0, Qt::UserRole + 1, volume.sdh);
                if (volume.mz == m_shownVolume)
                    m_volumeTree->setCurrentItem(item); // still the one shown
            }
        }
        if (!volumes.empty())
            return;

        std::optional<long long> count;
        if (!askCount(QStringLiteral("注意:输入卷数与已有卷数之和必须小于99!"),
                      QStringLiteral("请输入你要插入的卷数!"), &count))
            return;
        const AppendResult result = count ? appendVolumes(m_connection, *count)
                                          : AppendResult{AppendOutcome::TooMany, {}, {}};
        if (result.outcome == AppendOutcome::TooMany) {
            ui::dialogs().messageBox(tooManyToAppend());
            return;
        }
        if (result.outcome == AppendOutcome::CreateFailed) {
            ui::dialogs().messageBox(QStringLiteral("插入卷失败,系统将关闭!"), ui::IconStop,
                                     QStringLiteral("提示"));
            closeLater();
            return;
        }
    }
}

void MainWindow::insertVolumes()
{
    std::optional<long long> count;
    if (!askCount(QStringLiteral("注意:输入卷数与已有卷数之和必须小于99!"),
                  QStringLiteral("请输入你要插入的卷数!"), &count))
        return;
    const AppendResult result =
        count ? appendVolumes(m_connection, *count) : AppendResult{AppendOutcome::TooMany, {}, {}};
    switch (result.outcome) {
    case AppendOutcome::TooMany:
        ui::dialogs().messageBox(tooManyToAppend());
        return;
    case AppendOutcome::CreateFailed:
        ui::dialogs().messageBox(QStringLiteral("插入卷失败,系统将关闭!"), ui::IconStop,
                                 QStringLiteral("提示"));
        closeLater();
        return;
    case AppendOutcome::Appended:
        fillVolumeTree();
        return;
    }
}

void MainWindow::deleteVolumes()
{
    std::optional<long long> count;
    if (!askCount(QStringLiteral("请输入你要删除的卷数!"), QStringLiteral("输入卷数"), &count))
        return;
    const DeleteResult result = count ? deleteLastVolumes(m_connection, *count)
                                      : DeleteResult{DeleteOutcome::TooMany, {}, {}};
    if (std::find(result.dropped.begin(), result.dropped.end(), m_shownVolume) !=
        result.dropped.end())
        m_shownVolume.clear();
    switch (result.outcome) {
    case DeleteOutcome::TooMany:
        ui::dialogs().messageBox(QStringLiteral("你输入的数大于现有卷数!请再输入!!"));
        return;
    case DeleteOutcome::CatalogueFailed:
        ui::dialogs().messageBox(QStringLiteral("删除卷失败!"), ui::IconStop);
        return;
    case DeleteOutcome::DropFailed:
        ui::dialogs().messageBox(QStringLiteral("失败"));
        fillVolumeTree();
        return;
    case DeleteOutcome::Deleted:
        fillVolumeTree();
        return;
    }
}

void MainWindow::writeVolumeDescription()
{
    const store::ProgramState& state = store::programState();
    if (state.currentVolume.empty()) {
        ui::dialogs().messageBox(QStringLiteral("请选择要写说明的卷次！"));
        return;
    }
    QString text;
    if (!ui::dialogs().inputText(QStringLiteral("请输入卷说明"), QString(), &text))
        return;
    if (!editor::writeVolumeDescription(m_connection,
                                        static_cast<int>(db::leadingInteger(state.currentVolumeBh)),
                                        text.toStdString()))
        ui::dialogs().messageBox(QStringLiteral("卷说明保存失败：") +
                                     QString::fromStdString(m_connection.lastError()),
                                 ui::IconStop);
}

void MainWindow::openVolumeTypeWindow()
{
    VolumeTypeWindow window(m_connection, this);
    ui::dialogs().execDialog(&window);
}

void MainWindow::onCompactDatabase()
{
    m_connection.close();
    store::programState().mainConnectionOpen = false;
    const QString path =
        QString::fromStdString(store::databasePath(store::programState().genealogyId).string());
    const db::CompactResult result = db::compactDatabase(path.toStdString());
    if (result.ok)
        ui::dialogs().messageBox(QStringLiteral("数据库 %1 已成功地\r\n压缩为 %1").arg(path),
                                 ui::IconInformation);
    else
        ui::dialogs().messageBox(
            QStringLiteral("对不起，数据库 %1 压缩失败：%2\r\n原数据库保持不变。")
                .arg(path, QString::fromStdString(result.error)),
            ui::IconInformation);
    ui::dialogs().messageBox(QStringLiteral("系统将关闭，请重新启动系统！"));
    close();
}

} // namespace editor
