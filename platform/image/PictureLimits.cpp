#include "platform/image/PictureLimits.h"

#include "platform/image/JpegParts.h"

#include <QBuffer>
#include <QImageReader>

namespace image
{

namespace
{

// A JPEG's header up to its first scan: its frame, and whether the decoder
// keeps every coefficient (a progressive or arithmetic-coded frame, or a
// first scan without every component). False without a frame header.
bool jpegHeader(const QByteArray& bytes, Frame* frame, bool* buffered)
{
    const ByteView b(bytes);
    std::int64_t i = 2;
    Segment segment;
    bool found = false;
    while (nextSegment(b, &i, &segment)) {
        if (segment.marker == 0xD9)
            break;
        if (isFrameMarker(segment.marker)) {
            if (found || !readFrame(b, segment, frame))
                return false;
            found = true;
            *buffered = segment.marker == 0xC2 || segment.marker == 0xC6 ||
                        segment.marker == 0xCA || segment.marker == 0xCE || segment.marker >= 0xC9;
        } else if (segment.marker == 0xDA) {
            if (found && b.at(segment.body) < frame->components.size())
                *buffered = true;
            break;
        }
    }
    return found;
}

} // namespace

PictureHeader judgePicture(const QByteArray& bytes)
{
    PictureHeader header;
    const ByteView b(bytes);
    Frame frame;
    bool buffered = false;
    if (b.be16(0) == 0xFFD8 && jpegHeader(bytes, &frame, &buffered)) {
        header.size = QSize(frame.width, frame.height);
        header.progressive = buffered;
        // The picture at an eighth of its size, one row of MCUs of samples,
        // and, where the decoder keeps them, 64 coefficients of two bytes a block.
        const std::int64_t pixels = std::int64_t(frame.width) * frame.height;
        header.decodeBytes = pixels / 16 + std::int64_t(frame.width) * 16 * 4 * 2;
        if (buffered)
            for (const FrameComponent& c : frame.components)
                header.decodeBytes += frame.blocksWide(c) * frame.blocksHigh(c) * 128;
    } else {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        header.size = reader.size();
        if (!header.size.isValid())
            return header;
        // Decoded whole, four bytes a pixel, before it is scaled.
        header.decodeBytes = std::int64_t(header.size.width()) * header.size.height() * 4;
    }
    const std::int64_t pixels = std::int64_t(header.size.width()) * header.size.height();
    header.verdict = pixels > kMostPixels || header.decodeBytes > kMostDecodeBytes
                         ? PictureVerdict::TooLarge
                         : PictureVerdict::Fits;
    return header;
}

} // namespace image
