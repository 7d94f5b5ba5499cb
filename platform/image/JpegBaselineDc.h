#pragma once

#include "platform/image/JpegParts.h"

#include <QByteArray>
#include <QImage>

namespace image
{

// A baseline JPEG (8-bit, Huffman coded, grey or YCbCr, sampling factors 1
// or 2, one scan) at an eighth of its size, each pixel the mean of an 8 x 8
// block: the picture jpegDcPicture gives of a progressive one, read from the
// DC differences alone while the AC coefficients are skipped. The
// entropy-coded data is cut into `parts` decoded on threads of their own
// (restart intervals where it has them); 0 chooses by the data's size and
// the machine, 1 decodes it in one go. The result does not depend on
// `parts`. As stored, not turned. Null for any other picture or when the
// data is not exactly as expected; the full decoder then takes over. Its
// memory and work grow with the file's size; `cost`, when given, receives
// what it spent.
QImage jpegBaselineDcPicture(const QByteArray& bytes, int parts = 0, DecodeCost* cost = nullptr);

} // namespace image
