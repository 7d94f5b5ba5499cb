#include "sheets/ExcelSession.h"

#include "platform/office/WorkbookReader.h"

namespace sheets
{

ExcelSession& excelSession()
{
    static ExcelSession session;
    return session;
}

void releaseExcelSession()
{
    ExcelSession& session = excelSession();
    session.excelApp.reset();
    session.pageSetup.reset();
}

bool openWorkbookFile(const std::string& path, std::string* error)
{
    auto book = office::readWorkbook(path, error);
    if (!book)
        return false;
    excelSession().excelApp = std::move(book);
    return true;
}

office::Sheet* activeSheet()
{
    ExcelSession& session = excelSession();
    return session.excelApp ? session.excelApp->sheet(1) : nullptr;
}

} // namespace sheets
