/*
 * This dialog replaces one volume's rows in the genealogy database with the rows of one workbook
 * sheet. Choosing a file reads the workbook in a separate reader process while the event loop
 * keeps running. The workbook is then stored in the shared sheet session and its sheets are
 * listed. Import stays disabled until that read succeeds. Importing takes the sheet number from
 * the shared program state, checks every row first, and only then rewrites the volume while a
 * progress bar advances.
 */
#include "editor/ImportWindow.h"

#include "editor/VolumeImport.h"
#include "platform/db/Recordset.h"
#include "platform/office/SheetReaderProcess.h"
#include "platform/ui/DialogService.h"
#include "sheets/ExcelSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/ProgramState.h"
#include "platform/ui/Utf8.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <malloc.h>

namespace editor {

using ui::qs;

namespace {

// Columns A .. M of the data rows of sheet n of the active workbook.
SheetCells readSheetCells(int sheetNumber, std::vector<int>* rowNumbers)
{
    // When the session holds no workbook, or sheet() gives null, an empty SheetCells is returned.
    const office::Workbook* book = sheets::excelSession().excelApp.get();
    const office::Sheet* sheet = book ? book->sheet(sheetNumber) : nullptr;
    return sheet ? sheetCells(*sheet, rowNumbers) : SheetCells();
}

// Gives the memory of a large sheet, freed, back to the system: glibc keeps
// freed blocks (of every thread's arena) for reuse otherwise.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    // Where the C library is not glibc, this function does nothing.
    malloc_trim(0);
#endif
}

} // namespace

ImportWindow::ImportWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportWindow"));
    setWindowTitle(QStringLiteral("导入EXCEL文件数据到谱中_窗口"));
    setGeometry(50, 50, 380, 143);
    auto* l1 = new QLabel(QStringLiteral("选择导入表:"), this);
    l1->setObjectName(QStringLiteral("标签1"));
    l1->setGeometry(8, 8, 72, 24);
    m_sheets = new QComboBox(this);
    m_sheets->setObjectName(QStringLiteral("组合框_表名"));
    m_sheets->setGeometry(80, 8, 94, 24); // room for "volume2"
    auto* l2 = new QLabel(QStringLiteral("选择要导入到的卷次:"), this);
    l2->setObjectName(QStringLiteral("标签2"));
    l2->setGeometry(180, 8, 120, 24);
    m_volumes = new QComboBox(this);
    m_volumes->setObjectName(QStringLiteral("组合框_卷名"));
    m_volumes->setGeometry(300, 8, 72, 24);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("进度条1"));
    m_progress->setGeometry(8, 40, 360, 16);
    m_progress->setValue(0);
    m_choose = new QPushButton(QStringLiteral("选择EXCEL文件"), this);
    m_choose->setObjectName(QStringLiteral("按钮_选择EXCEL文件"));
    m_choose->setGeometry(54, 70, 96, 24);
    m_import = new QPushButton(QStringLiteral("从EXCEL到谱卷"), this);
    m_import->setObjectName(QStringLiteral("按钮_导入"));
    m_import->setGeometry(208, 70, 98, 24);
    m_import->setEnabled(false);

    connect(m_choose, &QPushButton::clicked, this, &ImportWindow::openImportWorkbook);
    connect(m_import, &QPushButton::clicked, this, &ImportWindow::importSheetRows);
    connect(m_volumes, &QComboBox::activated, this,
            [this] { m_import->setText(QStringLiteral("点我开始导入")); });
    // The sheet's 1-based number goes into the shared program state, and importSheetRows reads it
    // from there.
    connect(m_sheets, &QComboBox::activated, this, [this](int index) {
        store::programState().importSheetNumber = m_sheets->itemData(index).toInt();
    });
    onImportWindowCreated();
}

ImportWindow::~ImportWindow()
{
    // Every way out of the dialog ends here, so the workbook held in the shared session is closed
    // even after a cancelled read or a failed import.
    sheets::closeExcel();
    returnFreedMemory();
}

void ImportWindow::onImportWindowCreated()
{
    // This connection stays open for the dialog's life, and the import writes through it.
    m_connection.open(store::databasePath(store::programState().genealogyId).string());
    db::Recordset rs;
    rs.bind(m_connection);
    // Volumes appear in bh order; the name (mz) shown is what the import passes on.
    if (rs.open("select mz from 卷目录 order by bh asc"))
        for (int i = 1; i <= rs.recordCount(); ++i, rs.moveNext())
            m_volumes->addItem(qs(rs.text(0)), i);
    // With no volumes there is no current item, so currentText() is empty at import.
    m_volumes->setCurrentIndex(m_volumes->count() > 0 ? 0 : -1);
}

void ImportWindow::openImportWorkbook()
{
    if (m_reading) { // the button cancels while the reader runs
        m_cancelReading = true;
        return;
    }
    const QString file = ui::dialogs().openFileName(
        QStringLiteral("选择EXCEL文件"), QDir::homePath(),
        QStringLiteral("电子表格 (*.xlsx *.xls *.ods);;所有文件 (*)"));
    if (file.isEmpty())
        return;
    // Read in the reader program: a file no library can cope with ends that
    // process, never this one. The window stays live meanwhile, with a busy
    // bar, and the button cancels.
    setReading(true);
    std::string error;
    // The callback pumps the event loop while the reader runs, so clicks on cancel or close are
    // handled; returning false asks the read to stop. Because events run here, this slot can be
    // re-entered, which the m_reading test above handles.
    auto book = office::readWorkbookInReader(
        (store::programFolder() / office::kSheetReaderName).string(), file.toStdString(), &error,
        120000, [this] {
            QApplication::processEvents();
            return !m_cancelReading;
        });
    setReading(false);
    // A close asked for during the read is carried out only now, after the reader call has
    // returned.
    if (m_closeAfterReading) {
        QDialog::reject();
        return;
    }
    if (!book) {
        // A cancelled read closes quietly; any other failure shows the file and the reader's text.
        if (error != office::kReadingCancelled)
            ui::dialogs().messageBox(QStringLiteral("无法读取文件") + file + QStringLiteral("：")
                                         + qs(error),
                                     ui::IconStop, QStringLiteral("提示"));
        return;
    }
    // The new workbook replaces any earlier one in the shared session.
    sheets::excelSession().excelApp = std::move(book);
    m_file = file;
    returnFreedMemory(); // the reader's answer
    listWorkbookSheets();
    m_import->setEnabled(true);
}

void ImportWindow::setReading(bool reading)
{
    m_reading = reading;
    // The cancel flag is cleared on both entry and exit, so a leftover cancel cannot stop the next
    // read.
    m_cancelReading = false;
    m_choose->setText(reading ? QStringLiteral("取消读取") : QStringLiteral("选择EXCEL文件"));
    m_progress->setRange(0, reading ? 0 : 100); // 0, 0: a busy bar
    m_progress->setValue(0);
    // Import's state is saved on entry and restored on exit, so cancelling the read of a second
    // file leaves the earlier workbook importable.
    if (reading)
        m_importWasEnabled = m_import->isEnabled();
    m_import->setEnabled(!reading && m_importWasEnabled);
    m_sheets->setEnabled(!reading);
    m_volumes->setEnabled(!reading);
}

void ImportWindow::reject()
{
    // Closing while the reader runs stops it; the window closes once it has.
    if (m_reading) {
        m_cancelReading = true;
        m_closeAfterReading = true;
        return;
    }
    QDialog::reject();
}

void ImportWindow::listWorkbookSheets()
{
    m_sheets->clear();
    const office::Workbook* book = sheets::excelSession().excelApp.get();
    for (int i = 1; book && i <= book->sheetCount(); ++i)
        m_sheets->addItem(qs(book->sheet(i)->name()), i);
    m_sheets->setCurrentIndex(m_sheets->count() > 0 ? 0 : -1);
    // Set by hand because activated fires only on a user's choice, and the first sheet is shown as
    // chosen.
    store::programState().importSheetNumber = 1;
}

void ImportWindow::importSheetRows()
{
    const QString volume = m_volumes->currentText();
    // A sheet with a cell that cannot be read as the sheet shows it is
    // refused as an unreadable file is; other sheets of the file may be
    // imported.
    if (const office::Workbook* book = sheets::excelSession().excelApp.get()) {
        const std::string& problem = book->sheetProblem(store::programState().importSheetNumber);
        // A problem refuses only this sheet; the user may pick another sheet of the same workbook.
        if (!problem.empty()) {
            ui::dialogs().messageBox(QStringLiteral("无法读取文件") + m_file + QStringLiteral("：")
                                         + qs(problem),
                                     ui::IconStop, QStringLiteral("提示"));
            return;
        }
    }
    // Any answer other than 0 stops here, before anything is changed.
    if (ui::dialogs().messageBox(QStringLiteral("您真的要导入数据吗？\r\n注意!这将删除[") + volume
                                     + QStringLiteral("]内所有数据并不可恢复!!"),
                                 49, QStringLiteral("删除提示"))
        != 0)
        return;
    std::vector<int> rowNumbers;
    // The whole sheet is read and checked before any row is written, so a sheet with problems
    // leaves the volume untouched.
    ImportCheck check = checkImportSheet(
        readSheetCells(store::programState().importSheetNumber, &rowNumbers), rowNumbers);
    if (!check.problems.empty()) {
        QString text = QStringLiteral("表中有以下问题，谱卷未作任何改动：");
        // Only the first 10 problems are listed, each with its sheet row; with 23 problems, a last
        // line gives the total of 23.
        for (std::size_t i = 0; i < check.problems.size() && i < 10; ++i)
            text += QStringLiteral("\r\n第%1行：").arg(check.problems[i].sheetRow)
                    + qs(check.problems[i].why);
        if (check.problems.size() > 10)
            text += QStringLiteral("\r\n……共%1处问题。").arg(check.problems.size());
        ui::dialogs().messageBox(text, ui::IconWarning, QStringLiteral("提示"));
        return;
    }
    // std::max keeps the range non-empty, because for zero rows a 0..0 range would turn the bar
    // into a busy indicator.
    m_progress->setRange(0, std::max(1, int(check.rows.size())));
    m_import->setText(QStringLiteral("稍等正在导入!"));
    // The window repaints while it works, but takes no clicks.
    m_import->setEnabled(false);
    m_choose->setEnabled(false);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const store::EditResult result = replaceVolumeRows(
        m_connection, volume.toStdString(), check.rows, [this](int done) {
            m_progress->setValue(done);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    // On failure the caption and buttons are restored and the workbook stays loaded, so the import
    // can be tried again.
    if (!result.ok) {
        ui::dialogs().messageBox(QStringLiteral("导入失败，谱卷未作任何改动：") + qs(result.error),
                                 ui::IconStop, QStringLiteral("提示"));
        m_import->setText(QStringLiteral("从EXCEL到谱卷"));
        m_import->setEnabled(true);
        m_choose->setEnabled(true);
        return;
    }
    // The count is taken before check is cleared, which frees the rows before the message box
    // waits.
    const std::size_t stored = check.rows.size();
    check = ImportCheck();
    sheets::closeExcel();
    returnFreedMemory();
    ui::dialogs().messageBox(QStringLiteral("OK！导入成功！共导入%1行。").arg(stored),
                             ui::IconInformation, QStringLiteral("关闭提示"));
    // Closes the dialog; the destructor then calls closeExcel again on an already closed session.
    accept();
}

} // namespace editor
