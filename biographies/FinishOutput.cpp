#include "biographies/FinishOutput.h"

#include "sheets/SheetHelpers.h"
#include "store/Folders.h"

namespace biographies
{

bool finishOutput(const std::string& genealogyId, const sheets::OutputFile& file)
{
    if (!sheets::finishExcelSession(store::genealogyFolder(genealogyId).string(), file)) {
        sheets::closeExcel();
        return false;
    }
    return true;
}

} // namespace biographies
