#include "sheets/OutputSession.h"

#include "platform/office/SheetPrinting.h"
#include "platform/office/XlsxWriter.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/PaintedWhileBusy.h"
#include "platform/ui/Utf8.h"
#include "sheets/ExcelSession.h"
#include "sheets/SheetHelpers.h"
#include "sheets/SheetPassword.h"
#include "sheets/UnreadablePictures.h"

#include <filesystem>
#include <malloc.h>
#include <system_error>

namespace sheets
{

using ui::qs;

namespace
{

namespace fs = std::filesystem;

// A single path component: no separators, no control characters, not "." or "..".
bool isPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

bool showFailure(const std::string& path, const std::string& reason)
{
    ui::dialogs().messageBox(qs("文件保存失败：" + path + "\n" + reason), ui::IconStop);
    return false;
}

// Makes folder when missing; an existing folder is left as it is.
bool ensureFolder(const std::string& folder, std::string* reason)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    if (fs::exists(folder, ec)) {
        *reason = "not a folder";
        return false;
    }
    if (!fs::create_directory(folder, ec)) {
        *reason = ec ? ec.message() : "cannot create the folder";
        return false;
    }
    return true;
}

} // namespace

std::string xlsxFileName(const std::string& fileName)
{
    const std::string xls = ".xls";
    if (fileName.size() >= xls.size() &&
        fileName.compare(fileName.size() - xls.size(), xls.size(), xls) == 0)
        return fileName + "x";
    return fileName;
}

void openExcelSession()
{
    excelSession().excelApp = std::make_unique<office::Workbook>();
}

void openFitToWidthSession()
{
    openExcelSession();
    activeSheet()->pageSetup().fitToPageWidth = true;
}

bool finishExcelSession(const std::string& genealogyFolder, const OutputFile& output)
{
    const std::string folder = genealogyFolder + "/" + output.folder;
    const std::string path = folder + "/" + xlsxFileName(output.fileName);
    ExcelSession& session = excelSession();
    if (!session.excelApp)
        return showFailure(path, "no workbook is open");
    if (!isPlainName(output.folder) || !isPlainName(output.fileName))
        return showFailure(path, "the folder or file name is not a plain name");
    if (output.isProtected)
        protectSheet(sheetPassword());
    std::string reason;
    if (!ensureFolder(folder, &reason))
        return showFailure(folder, reason);
    // Nothing else touches the workbook while it is written.
    if (!ui::keepPaintedWhile([&] { return office::saveXlsx(*session.excelApp, path, &reason); }))
        return showFailure(path, reason);

    ui::dialogs().messageBox(qs("OK!文件已经保存至" + path), ui::Ok);
    office::showPrintPreview(*session.excelApp, qs(xlsxFileName(output.fileName)));
    ui::dialogs().messageBox(QStringLiteral("OK!"), ui::IconInformation,
                             QStringLiteral("关闭提示"));
    reportUnreadablePictures(*session.excelApp);
    releaseWorkbook();
    return true;
}

void releaseWorkbook()
{
    closeExcel();
    // A long output leaves hundreds of megabytes of small freed blocks.
    malloc_trim(0);
}

} // namespace sheets
