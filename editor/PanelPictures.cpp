#include "editor/PanelPictures.h"

#include "platform/image/JpegBaselineDc.h"
#include "platform/image/JpegDcPicture.h"
#include "platform/image/PictureLimits.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <thread>

namespace editor
{

namespace
{

// Longest side, in pixels, of a photo decoded for no box in particular.
constexpr int kMaxPhotoSide = 2048;

// The JPEG decoder shows a picture at an eighth of its size or less from the
// DC coefficients alone.
constexpr int kDcOnlyScale = 8;

// The baseline DC reader beats the decoder's eighth-size read only on large
// photos with much detail, and only through threads of its own: from 40
// million pixels, a quarter of a byte a pixel and four threads on.
constexpr qint64 kBaselineDcPixels = 40'000'000;
constexpr double kBaselineDcBytesPerPixel = 0.25;
constexpr unsigned kBaselineDcThreads = 4;

bool baselineDcPays(const QSize& stored, qsizetype bytes)
{
    const qint64 pixels = qint64(stored.width()) * stored.height();
    return pixels >= kBaselineDcPixels && double(bytes) >= kBaselineDcBytesPerPixel * pixels &&
           std::thread::hardware_concurrency() >= kBaselineDcThreads;
}

// A picture turned as the reader turns one with this orientation tag.
QImage upright(const QImage& image, QImageIOHandler::Transformations turn)
{
    QImage out = image.mirrored(turn & QImageIOHandler::TransformationMirror,
                                turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        out = out.transformed(QTransform().rotate(90));
    return out;
}

} // namespace

QPixmap noPhotoPicture()
{
    QImage image(160, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    const QString words = QStringLiteral("无照片");
    for (int i = 0; i < words.size(); ++i)
        painter.drawText(QRect(0, 20 + i * 70, 160, 60), Qt::AlignCenter, words.at(i));
    painter.end();
    return QPixmap::fromImage(image);
}

QPixmap markerPicture()
{
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x80, 0x00, 0x00));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.end();
    return QPixmap::fromImage(image);
}

namespace
{

QSize shownSize(QImageReader& reader)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    return reader.transformation() & QImageIOHandler::TransformationRotate90 ? stored.transposed()
                                                                             : stored;
}

} // namespace

QString photoTooLargeText()
{
    return QStringLiteral(
               "加入照片失败!照片太大：最多%1亿像素，解码所需内存最多%2MB，照片没有改变。")
        .arg(double(image::kMostPixels) / 1e8)
        .arg(image::kMostDecodeBytes >> 20);
}

QSize photoSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return shownSize(reader);
}

QSize photoSize(const QString& path)
{
    QImageReader reader(path);
    return shownSize(reader);
}

QImage decodePhoto(const QByteArray& bytes, const QSize& box)
{
    if (image::judgePicture(bytes).verdict == image::PictureVerdict::TooLarge)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid())
        return reader.read();
    // The scaled size is given as stored, before the turn.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize within = box.isEmpty() ? QSize(kMaxPhotoSide, kMaxPhotoSide) : box;
    const QSize fit = stored.scaled(turned ? within.transposed() : within, Qt::KeepAspectRatio);
    if (fit.width() >= stored.width() || fit.isEmpty())
        return reader.read();
    reader.setScaledSize(fit);
    if (stored.width() >= kDcOnlyScale * fit.width() &&
        stored.height() >= kDcOnlyScale * fit.height()) {
        QImage dc = image::jpegDcPicture(bytes);
        if (dc.isNull() && baselineDcPays(stored, bytes.size()))
            dc = image::jpegBaselineDcPicture(bytes);
        if (!dc.isNull())
            return upright(dc.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                           reader.transformation());
        const QByteArray scans = image::jpegDcScans(bytes);
        if (!scans.isEmpty()) {
            QBuffer head;
            head.setData(scans);
            head.open(QIODevice::ReadOnly);
            QImageReader first(&head);
            first.setAutoTransform(true);
            first.setScaledSize(fit);
            const QImage image = first.read();
            if (!image.isNull())
                return image;
        }
    }
    return reader.read();
}

QImage decodePhotoFile(const QString& path, const QSize& box)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodePhoto(file.readAll(), box);
}

} // namespace editor
