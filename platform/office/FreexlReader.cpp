#include "platform/office/FreexlReader.h"

#include "platform/office/BiffCells.h"

#include "platform/office/SheetFormat.h"
#include "platform/office/WorkbookReader.h"

#include <freexl.h>

namespace office
{

namespace
{

std::string cellText(const FreeXL_CellValue& value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return std::to_string(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return numberText(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return value.value.text_value ? value.value.text_value : "";
    default:
        return {};
    }
}

} // namespace

std::unique_ptr<Workbook> readWithFreexl(const std::string& path, std::string* error)
{
    const void* handle = nullptr;
    const int opened = freexl_open(path.c_str(), &handle);
    auto fail = [&](const char* what) -> std::unique_ptr<Workbook> {
        if (handle)
            freexl_close(handle);
        if (error)
            *error = what;
        return nullptr;
    };
    if (opened != FREEXL_OK)
        return fail("无法解析.xls文件");
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return fail("无法解析.xls文件");
    auto book = std::make_unique<Workbook>(0);
    ReadBudget budget;
    if (sheets > unsigned(kMaxSheets))
        return fail(("工作表超过" + std::to_string(kMaxSheets) + "个").c_str());
    for (unsigned short index = 0; index < sheets; ++index) {
        const char* name = nullptr;
        freexl_get_worksheet_name(handle, index, &name);
        Sheet& sheet = book->addSheet(name ? name : "Sheet" + std::to_string(index + 1));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle, index) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            return fail(".xls文件中有无法读取的工作表");
        for (unsigned int r = 0; r < rows && r < unsigned(kMaxRows); ++r) {
            for (unsigned short c = 0; c < columns && c < unsigned(kMaxColumns); ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                    continue;
                const std::string text = cellText(value);
                if (!text.empty() && !budget.take(text))
                    return fail(budget.problem.c_str());
                if (!text.empty())
                    sheet.setValue({int(r) + 1, int(c) + 1, int(r) + 1, int(c) + 1}, text);
            }
        }
    }
    freexl_close(handle);
    handle = nullptr;
    // Formula results and booleans, which FreeXL leaves empty.
    std::vector<BiffCell> more;
    std::string why;
    if (!readBiffFormulaCells(path, &more, &why))
        return fail(why.c_str());
    for (const BiffCell& cell : more) {
        if (cell.sheet >= book->sheetCount() || cell.row >= kMaxRows || cell.column >= kMaxColumns ||
            cell.text.empty())
            continue;
        Sheet& sheet = *book->sheet(cell.sheet + 1);
        if (!sheet.text(cell.row + 1, cell.column + 1).empty())
            continue;
        if (!budget.take(cell.text))
            return fail(budget.problem.c_str());
        sheet.setValue({cell.row + 1, cell.column + 1, cell.row + 1, cell.column + 1}, cell.text);
    }
    if (book->sheetCount() == 0)
        book->addSheet("Sheet1");
    return book;
}

} // namespace office
