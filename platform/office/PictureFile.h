#pragma once

#include "platform/office/Picture.h"

#include <optional>
#include <string>

namespace office
{

// Reads a picture file for a sheet, whatever its name says (JPEG, PNG, BMP,
// GIF): turned upright by its EXIF orientation, and with the file's own bytes
// when they are JPEG or PNG that need no turn; other pictures are encoded as
// PNG, turned JPEGs as JPEG. Size and placement are left at 0. Nothing when
// the file cannot be read or holds no picture.
std::optional<Picture> readPictureFile(const std::string& path);

// Dots per inch that encoded PNG or JPEG bytes declare, read as the xlsx
// writer reads them: 96 when they declare none.
void declaredDpi(const std::string& data, bool isJpeg, double* x, double* y);

} // namespace office
