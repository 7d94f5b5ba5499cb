#include "tables/ModernWindow.h"

#include "editor/WindowNames.h"
#include "sheets/SheetHelpers.h"
#include "tables/ModernSheets.h"

#include <QPushButton>

namespace tables
{

ModernWindow::ModernWindow(bool vertical, QWidget* parent)
    : TableWindow(
          vertical ? QStringLiteral("世系_现代竖置表窗口")
                   : QStringLiteral("世系_现代横打印预览窗口"),
          vertical ? QStringLiteral("查询按钮_世系EXCEL") : QStringLiteral("查询按钮_世系现代横"),
          vertical ? QStringLiteral("世系_现代竖置表") : QStringLiteral("世系_现代横打印预览"),
          true, parent),
      m_vertical(vertical)
{
    setObjectName(vertical ? editor::names::modernVerticalWindow()
                           : editor::names::modernHorizontalWindow());
    placeBottom();
}

void ModernWindow::generate()
{
    beginOutput(nullptr);
    openTableWorkbook();
    sheets::setPageMargins(50, 50, 50, 41);
    if (m_vertical)
        setModernVerticalColumnWidths();
    else
        setModernHorizontalColumnWidths();
    Progress progress(*this);
    ModernOptions options;
    options.volumeTable = outputVolume();
    options.roots = directoryNames();
    options.traditional = traditional();
    if (m_vertical) {
        ModernVerticalSheet sheet(sheetTexts(), progress);
        runModernTables(connection(), options, sheet, progress);
        finish("世系现代竖排", outputVolume() + "现代", true);
    } else {
        ModernHorizontalSheet sheet(sheetTexts(), progress);
        runModernTables(connection(), options, sheet, progress);
        finish("世系现代横排", outputVolume() + "现代", true);
    }
}

} // namespace tables
