#include "charts/AncestorLineCommand.h"

#include "charts/AncestorLine.h"
#include "editor/MainWindow.h"
#include "platform/ui/DialogService.h"
#include "sheets/OutputSession.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"

namespace charts
{

void exportAncestorLine()
{
    const store::ProgramState& state = store::programState();
    editor::MainWindow* window = editor::MainWindow::current();
    if (state.selectedBh.empty() || !window) {
        ui::dialogs().messageBox(QStringLiteral("你还没有选择要寻根问祖的人呢,,请先选择!"),
                                 ui::IconInformation);
        return;
    }
    sheets::openExcelSession();
    const std::string title = store::readStartSettings().genealogyId + "[" + state.currentVolume +
                              "]_" + state.selectedName + "_寻根问祖图";
    writeAncestorLine(
        title, state.outputFont,
        ancestorLineRows(window->connection(), state.currentVolume, store::selectedRowNumber()));
    sheets::finishExcelSession(
        store::genealogyFolder(state.genealogyId).string(),
        {"寻根问祖图", store::safeFileName(state.selectedName + "_寻根问祖图.xls"), true});
}

} // namespace charts
