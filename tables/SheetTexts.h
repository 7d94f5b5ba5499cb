#pragma once

#include <string>

namespace tables
{

// What a table's sheet prints besides the members, as the window held it
// when the output started.
struct SheetTexts {
    std::string fontName;     // every written cell
    std::string registerName; // genealogy name of the name box
    std::string hallName;
    std::string volumeTable;  // printed as it is
    bool traditional = false; // text mode 4
};

} // namespace tables
