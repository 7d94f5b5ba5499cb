#include "platform/office/WorkbookReader.h"

#include "platform/office/OdsReader.h"
#include "platform/office/SheetFormat.h"
#include "platform/office/XlsReader.h"
#include "platform/office/XlsxReader.h"


namespace office
{

std::unique_ptr<Workbook> readWorkbook(const std::string& path, std::string* error, int columns)
{
    std::string why;
    std::unique_ptr<Workbook> book;
    switch (detectSheetFormat(path, &why)) {
    case SheetFormat::Xls:
        book = readXls(path, &why, columns);
        break;
    case SheetFormat::Ods:
        book = readOds(path, &why, columns);
        break;
    case SheetFormat::Xlsx:
        book = readXlsx(path, &why, columns);
        break;
    case SheetFormat::Unknown:
        break;
    }
    if (book) {
        std::string first;
        for (int n = 1; n <= book->sheetCount(); ++n) {
            if (book->sheetProblem(n).empty())
                return book;
            if (first.empty())
                first = book->sheetProblem(n);
        }
        why = first;
    }
    if (error)
        *error = why;
    return nullptr;
}

} // namespace office
