#include "sheets/SheetPassword.h"

namespace sheets
{

std::string sheetPassword()
{
    return "2195520";
}

} // namespace sheets
