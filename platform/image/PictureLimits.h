#pragma once

#include <QByteArray>
#include <QSize>

#include <cstdint>

namespace image
{

// The largest picture taken: 120 million pixels (a 108 MP phone photo is
// 12000 x 9000), and 512 MB for the decoder's own buffers. Both are judged
// from the header, before anything is decoded.
inline constexpr std::int64_t kMostPixels = 120'000'000;
inline constexpr std::int64_t kMostDecodeBytes = std::int64_t(512) << 20;

enum class PictureVerdict {
    Unknown,  // no header this knows: left to the decoder, which may refuse it
    TooLarge, // more pixels or decode memory than the limits allow
    Fits,
};

// What a picture's header says.
struct PictureHeader {
    PictureVerdict verdict = PictureVerdict::Unknown;
    QSize size;                   // as stored, before any turn
    bool progressive = false;     // a progressive JPEG
    std::int64_t decodeBytes = 0; // what a decode holds at most
};

// Reads only the header: a JPEG's frame header (the first; a progressive
// one's decode holds every coefficient of the picture), or the size other
// formats give (decoded whole: four bytes a pixel).
PictureHeader judgePicture(const QByteArray& bytes);

} // namespace image
