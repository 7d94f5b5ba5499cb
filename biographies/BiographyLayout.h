#pragma once

#include <string>

namespace biographies
{

// The three ways a biography volume is typeset.
enum class BiographyLayout {
    Rows,       // 30 lines of 26 characters a page, one sheet row per line
    Horizontal, // one wrapped text range of 1560 bytes a page
    Vertical,   // 15 stacked column lines of 30 characters a page, right to left
};

// What tells the three layouts apart. Heights, offsets and picture sizes in
// points; a picture's top is measured from the top of its page's first row.
struct LayoutParameters {
    int unitBytes;      // bytes of one body unit (line, piece or column line)
    int unitsPerPage;   // body units a page
    bool padUnits;      // units are filled up with full-width spaces
    int rowsPerPage;    // sheet rows a page
    char sideColumnOdd; // side column letter on odd pages
    char sideColumnEven;
    double pictureLeftOdd;
    double pictureLeftEven;
    double pictureOffsetTop;
    int pictureHeight;
    const char* folder;     // output folder inside the genealogy folder
    const char* fileSuffix; // after the volume table name, before ".xls"
};

const LayoutParameters& layoutParameters(BiographyLayout layout);

// Width of every column A to P (characters), picture width (points).
inline constexpr double kBiographyColumnWidth = 4.36;
inline constexpr int kBiographyPictureWidth = 445;

} // namespace biographies
