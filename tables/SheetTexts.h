#pragma once

#include "tables/TableText.h"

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

// The side column's texts of a table, in the script asked for.
struct SideTexts {
    std::string registerName;
    std::string hallName;
    std::string description;
};

inline SideTexts sideTexts(const SheetTexts& texts, std::string_view volumeDescription)
{
    return {inScript(texts.registerName, texts.traditional),
            inScript(texts.hallName, texts.traditional),
            inScript(volumeDescription, texts.traditional)};
}

} // namespace tables
