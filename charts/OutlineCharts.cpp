#include "charts/OutlineCharts.h"

#include "sheets/CellWriter.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"

namespace charts
{

namespace
{

void startSheet(double widthA, double widthB, const std::string& font)
{
    sheets::setPageMargins(50, 50, 50, 40);
    sheets::setPageOrientation(1);
    sheets::setColumnWidth("A1", widthA);
    sheets::setColumnWidth("B1", widthB);
    store::programState().outputFont = font;
}

void writeTitle(const std::string& title, bool bold)
{
    sheets::RangeFormat head;
    head.range = "C1";
    head.value = title;
    head.fontName = store::programState().outputFont;
    head.fontSize = 15;
    head.bold = bold ? 1 : 0;
    sheets::writeRange(head);
    sheets::setRowHeight("a1", 50);
}

// A value into one cell of sheet 1, without any formatting.
void setSheetCell(int row, int column, const std::string& value)
{
    sheets::RangeFormat cell;
    cell.range = sheets::toColumnLetters(column) + std::to_string(row);
    cell.value = value;
    sheets::writeRange(cell);
}

std::string titleStart(const ChartOptions& options)
{
    return store::readStartSettings().genealogyId + "[" + options.outputVolume + "]_";
}

} // namespace

OutlineStyle outlineStyle(const ChartOptions& options)
{
    return {options.glyphs, options.genealogyName,
            store::programState().textMode == store::Traditional};
}

int writeFullVerticalLineChart(const ChartOptions& options)
{
    startSheet(4.36, 3, options.fontName);
    if (!options.connection)
        return 0;
    db::Connection& conn = *options.connection;
    const std::string& volume = options.outputVolume;
    const FullChartRows chart = readFullChart(conn, volume);
    options.progress.maximum(chart.trueLineRowCount);
    options.progress.position(0);
    writeTitle(titleStart(options) + "世系竖线全图", false);
    const OutlineStyle style = outlineStyle(options);
    const sheets::CellWriter cells({.fontName = store::programState().outputFont});
    int row = 1;
    walkTrueLine(chart.firstLevel, chart.children,
                 [&](const std::vector<OutlineCursor>& cursors, int level) {
                     ++row;
                     cells.write(row, 3, outlineRowText(cursors, level, style));
                     options.progress.position(row - 1);
                 });
    return row - 1;
}

int writeFlourishingBranchesChart(const ChartOptions& options)
{
    startSheet(3.36, 1, options.fontName);
    options.progress.maximum(1);
    options.progress.position(0);
    if (!options.connection)
        return 0;
    db::Connection& conn = *options.connection;
    const std::string& volume = options.outputVolume;
    writeTitle(titleStart(options) + options.memberName + "_世系", true);
    const OutlineStyle style = outlineStyle(options);
    int row = 1;
    walkTrueLine(branchesFirstLevel(conn, volume, options.memberName),
                 branchesChildren(conn, volume),
                 [&](const std::vector<OutlineCursor>& cursors, int level) {
                     ++row;
                     setSheetCell(row, 3, outlineRowText(cursors, level, style));
                 });
    options.progress.position(1);
    return row - 1;
}

std::optional<sheets::OutputFile> exportFullVerticalLineChart(const ChartOptions& options)
{
    sheets::openExcelSession();
    writeFullVerticalLineChart(options);
    return sheets::OutputFile{
        "世系竖线全图", store::safeFileName(options.outputVolume + "_世系竖线全图.xls"), false};
}

std::optional<sheets::OutputFile> exportFlourishingBranchesChart(const ChartOptions& options)
{
    sheets::openExcelSession();
    writeFlourishingBranchesChart(options);
    return sheets::OutputFile{
        "枝繁叶茂临时", store::safeFileName(store::programState().selectedName + "_枝繁叶茂图.xls"),
        true};
}

} // namespace charts
