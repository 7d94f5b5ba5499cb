/*
 * Passes through the sheet password that the genealogy store holds.
 */
#include "sheets/SheetPassword.h"

#include "store/GenealogyStore.h"

namespace sheets
{

std::string sheetPassword()
{
    return store::sheetPassword();
}

} // namespace sheets
