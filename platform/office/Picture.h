#pragma once

#include <string>

namespace office
{

// A picture on a sheet: encoded image bytes (PNG or JPEG) with the pixel
// size and dots per inch they hold, anchored to the cell under its top-left
// corner with an offset, and its size, in points.
struct Picture {
    std::string data;
    bool isJpeg = false;
    int pixelWidth = 0;
    int pixelHeight = 0;
    double dpiX = 96;
    double dpiY = 96;
    int anchorRow = 1;
    int anchorColumn = 1;
    double offsetX = 0;
    double offsetY = 0;
    double width = 0;
    double height = 0;
};

} // namespace office
