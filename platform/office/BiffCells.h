#pragma once

#include <string>
#include <vector>

namespace office
{

// A cell of a .xls sheet that FreeXL does not hand out: a formula's cached
// result or a boolean (BOOLERR), as text.
struct BiffCell {
    int sheet = 0;  // 0-based, in the order of the workbook's sheet list
    int row = 0;    // 0-based
    int column = 0; // 0-based
    std::string text;
};

// Reads those cells from the workbook stream of a .xls file (BIFF8, or
// BIFF5 without text results). False with *error (in Chinese) when the
// compound file or its records are damaged or a result cannot be read.
bool readBiffFormulaCells(const std::string& path, std::vector<BiffCell>* cells,
                          std::string* error);

} // namespace office
