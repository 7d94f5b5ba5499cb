#pragma once

#include <string>

namespace biographies
{

// Writes the blank register form for new and changed members into sheet 1 of
// the active workbook: the title (name + hall + "新增及修改人员登记表"), nine
// headings, four rows to fill in by hand and the reviewer's row.
void writeRegisterSheet(const std::string& genealogyName, const std::string& hallName);

// The whole output: a new workbook with the form, saved unprotected as
// "新增及修改人员登记表.xls" in the folder "新增及修改", shown and closed.
// False when the save failed (the reason has been shown).
bool exportRegisterSheet(const std::string& genealogyId, const std::string& genealogyName,
                         const std::string& hallName);

} // namespace biographies
