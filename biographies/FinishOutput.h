#pragma once

#include "sheets/OutputSession.h"

#include <string>

namespace biographies
{

// Saves the output into the genealogy's folder, shows and closes it
// (sheets::finishExcelSession). When the save fails the reason has been
// shown and the workbook is closed as well; false then.
bool finishOutput(const std::string& genealogyId, const sheets::OutputFile& file);

} // namespace biographies
