#pragma once

#include <string>

namespace sheets
{

// The password that protected outputs lock sheet 1 with. A setting, not a
// secret; never log it.
std::string sheetPassword();

} // namespace sheets
