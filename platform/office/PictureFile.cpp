#include "platform/office/PictureFile.h"

#include "platform/image/PictureLimits.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace office
{

namespace
{

constexpr double kDefaultDpi = 96;
constexpr int kTurnedJpegQuality = 95;
constexpr int kReducedJpegQuality = 90;
constexpr double kPointsPerInch = 72;
constexpr int kDotsPerMeter96Dpi = 3780;

unsigned byteAt(const std::string& data, std::size_t i)
{
    return i < data.size() ? static_cast<unsigned char>(data[i]) : 0;
}

unsigned be16(const std::string& data, std::size_t i)
{
    return byteAt(data, i) << 8 | byteAt(data, i + 1);
}

std::uint32_t be32(const std::string& data, std::size_t i)
{
    return std::uint32_t(be16(data, i)) << 16 | be16(data, i + 2);
}

// JFIF density of the APP0 segments before the scan, the last one counting.
void jpegDpi(const std::string& data, double* x, double* y)
{
    std::size_t i = 2;
    while (i + 4 <= data.size() && byteAt(data, i) == 0xFF) {
        const unsigned marker = byteAt(data, i + 1);
        const unsigned length = be16(data, i + 2);
        if (marker == 0xDA || length < 2)
            break;
        if (marker == 0xE0 && length >= 14) {
            const unsigned units = byteAt(data, i + 11);
            const unsigned dx = be16(data, i + 12);
            const unsigned dy = be16(data, i + 14);
            const double scale = units == 1 ? 1 : units == 2 ? 2.54 : 0;
            if (scale > 0) {
                *x = dx * scale;
                *y = dy * scale;
            }
        }
        i += 2 + length;
    }
}

// The pHYs chunk of a PNG, when in metres.
void pngDpi(const std::string& data, double* x, double* y)
{
    std::size_t i = 8;
    while (i + 8 <= data.size()) {
        const std::uint32_t length = be32(data, i);
        const std::string type = data.substr(i + 4, 4);
        if (type == "pHYs" && length >= 9 && byteAt(data, i + 16) == 1) {
            *x = be32(data, i + 8) * 0.0254;
            *y = be32(data, i + 12) * 0.0254;
        }
        if (type == "IDAT" || type == "IEND")
            break;
        i += std::size_t(length) + 12;
    }
}

} // namespace

void declaredDpi(const std::string& data, bool isJpeg, double* x, double* y)
{
    *x = *y = 0;
    if (isJpeg)
        jpegDpi(data, x, y);
    else
        pngDpi(data, x, y);
    if (*x <= 0)
        *x = kDefaultDpi;
    if (*y <= 0)
        *y = kDefaultDpi;
}

namespace
{

// The most pixels a picture printed `points` long keeps.
int maxPixels(double points)
{
    return std::max(1, int(std::ceil(points / kPointsPerInch * kMaxPicturePpi)));
}

// Whether the bytes run whole to their end: a PNG's chunks, each with its
// checksum, up to IEND; a JPEG up to its end marker. Bytes that do not are
// left to the decoder to judge.
bool looksWhole(const QByteArray& bytes, bool isJpeg)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = std::size_t(bytes.size());
    if (isJpeg)
        return size >= 4 && b[size - 2] == 0xFF && b[size - 1] == 0xD9;
    auto be32At = [b](std::size_t i) {
        return std::uint32_t(b[i]) << 24 | std::uint32_t(b[i + 1]) << 16 |
               std::uint32_t(b[i + 2]) << 8 | b[i + 3];
    };
    for (std::size_t i = 8; i + 12 <= size;) {
        const std::uint32_t length = be32At(i);
        if (length > size - i - 12)
            return false;
        const uLong crc = crc32(crc32(0, nullptr, 0), b + i + 4, uInt(length) + 4);
        if (crc != be32At(i + 8 + length))
            return false;
        if (std::memcmp(b + i + 4, "IEND", 4) == 0)
            return true;
        i += 12 + std::size_t(length);
    }
    return false;
}

std::string encoded(const QImage& image, bool asJpeg, int quality)
{
    QByteArray bytes;
    QBuffer sink(&bytes);
    sink.open(QIODevice::WriteOnly);
    QImage out = image;
    out.setDotsPerMeterX(kDotsPerMeter96Dpi);
    out.setDotsPerMeterY(kDotsPerMeter96Dpi);
    if (asJpeg)
        out.convertToFormat(QImage::Format_RGB32).save(&sink, "JPEG", quality);
    else
        out.save(&sink, "PNG");
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

long long picturePixels(const std::string& path)
{
    const QSize size = QImageReader(QString::fromStdString(path)).size();
    return size.isValid() ? static_cast<long long>(size.width()) * size.height() : 0;
}

std::optional<Picture> readPictureFile(const std::string& path, double width, double height)
{
    QFile in(QString::fromStdString(path));
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    // A header that claims more than a photo may have is never decoded.
    if (image::judgePicture(bytes).verdict == image::PictureVerdict::TooLarge)
        return std::nullopt;
    QBuffer source;
    source.setData(bytes);
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
    // The size as stored, before the turn; a scaled size is given the same way.
    const bool swapped = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize stored = reader.size();
    const QSize upright = swapped ? stored.transposed() : stored;
    const QSize needed(std::min(upright.width(), maxPixels(width)),
                       std::min(upright.height(), maxPixels(height)));
    const bool reduced = upright.isValid() && needed != upright;
    const bool ownBytes = (format == "jpeg" || format == "png") && !turned;

    Picture picture;
    if (upright.isValid() && !reduced && ownBytes && looksWhole(bytes, format == "jpeg")) {
        // Kept as it is: the header tells all, no need to decode.
        picture.pixelWidth = upright.width();
        picture.pixelHeight = upright.height();
        picture.isJpeg = format == "jpeg";
        picture.data.assign(bytes.constData(), std::size_t(bytes.size()));
        declaredDpi(picture.data, picture.isJpeg, &picture.dpiX, &picture.dpiY);
        return picture;
    }
    if (reduced)
        reader.setScaledSize(swapped ? needed.transposed() : needed);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;

    picture.pixelWidth = image.width();
    picture.pixelHeight = image.height();
    if (reduced) {
        picture.isJpeg = !image.hasAlphaChannel();
        picture.data = encoded(image, picture.isJpeg, kReducedJpegQuality);
    } else if (ownBytes) {
        picture.isJpeg = format == "jpeg";
        picture.data.assign(bytes.constData(), std::size_t(bytes.size()));
    } else {
        picture.isJpeg = format == "jpeg";
        picture.data = encoded(image, picture.isJpeg, kTurnedJpegQuality);
    }
    declaredDpi(picture.data, picture.isJpeg, &picture.dpiX, &picture.dpiY);
    return picture;
}

} // namespace office
