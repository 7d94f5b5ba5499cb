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
    if (m_vertical)
        exportModernVertical();
    else
        exportModernHorizontal();
}

void ModernWindow::openModernWorkbook()
{
    beginOutput(nullptr);
    openTableWorkbook();
    sheets::setPageMargins(50, 50, 50, 41);
}

ModernOptions ModernWindow::options() const
{
    ModernOptions o;
    o.volumeTable = outputVolume();
    o.roots = directoryNames();
    o.traditional = traditional();
    return o;
}

void ModernWindow::exportModernVertical()
{
    openModernWorkbook();
    setModernVerticalColumnWidths();
    Progress progress(*this);
    ModernVerticalSheet sheet(sheetTexts(), progress);
    runModernTables(connection(), options(), sheet, progress);
    finish("世系现代竖排", outputVolume() + "现代", true);
}

void ModernWindow::exportModernHorizontal()
{
    openModernWorkbook();
    setModernHorizontalColumnWidths();
    Progress progress(*this);
    ModernHorizontalSheet sheet(sheetTexts(), progress);
    runModernTables(connection(), options(), sheet, progress);
    finish("世系现代横排", outputVolume() + "现代", true);
}

} // namespace tables
