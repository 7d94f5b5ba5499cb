#pragma once

#include <functional>
#include <string>

namespace sheets
{

// Where an output is saved, and whether its sheet is locked.
struct OutputFile {
    std::string folder;   // output folder inside the genealogy folder, e.g. "世系图竖"
    std::string fileName; // e.g. "卷零一世系图竖.xls"; a ".xls" ending is saved as ".xlsx"
    bool isProtected = true;
};

// Starts an output: the session's workbook becomes a new, empty one-sheet
// workbook (the previous one is dropped).
void openExcelSession();

// openExcelSession, with sheet 1 printed to the paper's width: printed at a
// fixed scale at which a viewer that draws columns a little wider keeps them
// on the paper instead of moving the last column to a page of its own.
void openFitToWidthSession();

// Ends an output: protects sheet 1 (when asked) with the sheet password,
// makes the output folder inside genealogyFolder when missing, saves the
// workbook there (atomically, replacing an older file), shows
// "OK!文件已经保存至" + path, the modal print preview and the closing box
// "OK!" (title "关闭提示"), then closes the workbook. Returns true then.
// When the save fails it shows a stop message naming the path and the
// reason and returns false at once; the workbook stays open and any older
// file is kept.
bool finishExcelSession(const std::string& genealogyFolder, const OutputFile& output);

// Closes the workbook (closeExcel) and gives the memory it held back to the
// system.
void releaseWorkbook();

// The file name an output is saved under: ".xls" becomes ".xlsx".
std::string xlsxFileName(const std::string& fileName);

namespace testing
{

// Runs `hook` at the start of every following save, on the thread that
// saves (empty: none), so that a test can act while a save runs.
void setSaveStartHook(std::function<void()> hook);

} // namespace testing

} // namespace sheets
