#pragma once

#include "biographies/BiographyPages.h"

#include <functional>
#include <string>
#include <vector>

namespace biographies
{

// The texts every page prints beside its body, and the fonts.
struct BiographySheetTexts {
    std::string genealogyName;
    std::string hallName;
    std::string volumeTable;
    std::string volumeDescription;
    std::string font;
    double bodyFontSize = 17;
    bool traditional = false; // names, bodies and the side column's texts converted
};

// Writes the pages into sheet 1 of the active workbook, one printed A4 page
// each, down the sheet: column widths, body, name row, side column, photo,
// double frame, row heights, a manual page break before every page but the
// first, and the margins. A photo lies inside its page; a photo file that is
// missing or unreadable leaves the page without picture. `pageDone` is called
// with the number of every page: when it is written, in the vertical layout
// when it is begun.
void writeBiographySheet(BiographyLayout layout, const std::vector<BiographyPage>& pages,
                         const BiographySheetTexts& texts,
                         const std::function<void(int)>& pageDone = {});

// The five side-column cells of a page whose first row is firstRow + 1.
void writeBiographySideColumn(BiographyLayout layout, int page, int firstRow, char column,
                              const BiographySheetTexts& texts);

} // namespace biographies
