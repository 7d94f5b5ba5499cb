#pragma once

#include <QByteArray>
#include <QImage>

namespace editor
{

// A progressive JPEG at an eighth of its size (rounded up), each pixel the
// mean of an 8 x 8 block, read from its first DC scans alone: what a decode
// at an eighth of the size or less shows, from a small part of the file and
// without the whole picture's coefficients in memory. As stored, not turned.
// Null for any other picture (baseline, Adobe colour, 2 or 4 components) or
// when the data is not as expected; the full decoder then takes over.
QImage jpegDcPicture(const QByteArray& bytes);

} // namespace editor
