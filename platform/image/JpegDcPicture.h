#pragma once

#include "platform/image/JpegParts.h"

#include <QByteArray>
#include <QImage>

namespace image
{

// A progressive JPEG at an eighth of its size (rounded up), each pixel the
// mean of an 8 x 8 block, read from its first DC scans alone: what a decode
// at an eighth of the size or less shows, from a small part of the file and
// without the whole picture's coefficients in memory. As stored, not turned.
// Null for any other picture (baseline, Adobe colour, 2 or 4 components,
// more than one frame header) or when the data is not as expected; the full
// decoder then takes over. Its memory and work grow with the file's size:
// a header that claims more blocks than the file can code is refused before
// anything is held. `cost`, when given, receives what it spent.
QImage jpegDcPicture(const QByteArray& bytes, DecodeCost* cost = nullptr);

// A progressive JPEG cut after the scans that bring every component's DC
// coefficients, with an end marker: all that a decode at an eighth of the
// size or less reads, and a small part of the file. Empty for any other
// picture, or when the scans are not in that order.
QByteArray jpegDcScans(const QByteArray& bytes);

} // namespace image
