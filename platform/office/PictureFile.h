#pragma once

#include "platform/office/Picture.h"

#include <optional>
#include <string>

namespace office
{

// Pixels per inch of its printed size that a stored picture holds at most.
inline constexpr double kMaxPicturePpi = 300;

// Reads a picture file for a sheet, whatever its name says (JPEG, PNG, BMP,
// GIF), to be printed `width` x `height` points: turned upright by its EXIF
// orientation. A picture with more than kMaxPicturePpi pixels per inch of its
// printed size in either direction is decoded at that size (so a picture of
// any size is read) and encoded once: JPEG of high quality, PNG when it has
// an alpha channel. A smaller one keeps the file's own bytes when they are
// JPEG or PNG that need no turn (not decoded when they run whole to their
// end); else it is encoded as PNG, a turned JPEG as JPEG. Placement is left
// at 0. Nothing when the file cannot be read or holds no picture.
std::optional<Picture> readPictureFile(const std::string& path, double width, double height);

// Pixels of the picture in a file as its header gives them, nothing decoded;
// 0 when the header tells no size (no picture, or none that can be read).
long long picturePixels(const std::string& path);

// Dots per inch that encoded PNG or JPEG bytes declare, read as the xlsx
// writer reads them: 96 when they declare none.
void declaredDpi(const std::string& data, bool isJpeg, double* x, double* y);

} // namespace office
