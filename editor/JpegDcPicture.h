#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

namespace editor
{

// A progressive JPEG at an eighth of its size (rounded up), each pixel the
// mean of an 8 x 8 block, read from its first DC scans alone: what a decode
// at an eighth of the size or less shows, from a small part of the file and
// without the whole picture's coefficients in memory. As stored, not turned.
// Null for any other picture (baseline, Adobe colour, 2 or 4 components) or
// when the data is not as expected; the full decoder then takes over.
QImage jpegDcPicture(const QByteArray& bytes);

// One component's DC coefficients, block by block in rows of `stride`.
struct JpegDcPlane {
    int h = 1, v = 1;  // sampling factors
    int quantiser = 1; // the DC step of its quantisation table
    int stride = 0;
    std::vector<int> dc;
};

// The eighth-size picture of a `width` x `height` JPEG whose components'
// DC coefficients are `planes` (1: grey, 3: YCbCr), each pixel its block's
// mean, rounded as both DC readers show it.
QImage jpegDcBlocksPicture(int width, int height, const std::vector<JpegDcPlane>& planes);

} // namespace editor
