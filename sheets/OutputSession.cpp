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
#include "store/Folders.h"

#include <filesystem>
#include <malloc.h>
#include <system_error>
#include <thread>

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
    ui::dialogs().messageBox(qs("文件保存失败：" + path + "\n" + reason + "，没有改动任何文件。"),
                             ui::IconStop);
    return false;
}

// What a failed write tells the user: the errno's meaning, else a plain word.
std::string writeProblem(int errorNumber)
{
    return errorNumber != 0 ? store::fileProblem(errorNumber) : std::string("写入文件时出错");
}

// Makes folder when missing; an existing folder is left as it is.
bool ensureFolder(const std::string& folder, std::string* reason)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    if (fs::exists(folder, ec)) {
        *reason = "同名的文件占用了文件夹名";
        return false;
    }
    if (!fs::create_directory(folder, ec)) {
        *reason = "无法建立文件夹：" + writeProblem(ec.value());
        return false;
    }
    return true;
}

std::function<void()>& saveStartHook()
{
    static std::function<void()> hook;
    return hook;
}

// Blocks of a megabyte or more are taken from the system and given back when
// freed, and a thread's heap keeps at most a few megabytes of freed top: the
// model of a long output and the save thread's work leave next to nothing
// resident once the workbook is closed. Left alone, the allocator raises both
// limits after the first large block is freed, and a save thread's heap then
// keeps tens of megabytes that malloc_trim does not reach. A top kept below
// that bound is reused: the compressor's state, taken and freed for every
// part of the file, would otherwise go back to the system and be faulted in
// afresh each time.
void giveLargeBlocksBack()
{
    static const bool set =
        mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 4 << 20) == 1;
    (void)set;
}

// The thread that opened the workbook being built.
std::thread::id& builtOn()
{
    static std::thread::id id;
    return id;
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
    giveLargeBlocksBack();
    builtOn() = std::this_thread::get_id();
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
        return showFailure(path, "没有正在编写的工作簿");
    if (!isPlainName(output.folder) || !isPlainName(output.fileName))
        return showFailure(path, "文件夹名或文件名中有不能用的字符");
    if (output.isProtected)
        protectSheet(sheetPassword());
    std::string reason;
    if (!ensureFolder(folder, &reason))
        return showFailure(folder, reason);
    int errorNumber = 0;
    // The save runs off the window thread, whose allocator arena the saving
    // thread cannot reuse: what a build here has freed is handed back first.
    // A workbook built on the saving thread leaves its freed memory there,
    // for the save to reuse.
    if (builtOn() == std::this_thread::get_id())
        malloc_trim(0);
    // Nothing else touches the workbook while it is written.
    if (!ui::keepPaintedWhile([&, hook = saveStartHook()] {
            if (hook)
                hook();
            return office::saveXlsx(*session.excelApp, path, &reason, &errorNumber);
        }))
        return showFailure(path, writeProblem(errorNumber));

    ui::dialogs().messageBox(qs("OK!文件已经保存至" + path), ui::Ok);
    office::showPrintPreview(*session.excelApp, qs(xlsxFileName(output.fileName)));
    ui::dialogs().messageBox(QStringLiteral("OK!"), ui::IconInformation,
                             QStringLiteral("关闭提示"));
    reportUnreadablePictures(*session.excelApp);
    releaseWorkbook();
    return true;
}

void testing::setSaveStartHook(std::function<void()> hook)
{
    saveStartHook() = std::move(hook);
}

void releaseWorkbook()
{
    closeExcel();
    // A long output leaves hundreds of megabytes of small freed blocks.
    malloc_trim(0);
}

} // namespace sheets
