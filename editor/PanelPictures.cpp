#include "editor/PanelPictures.h"

#include "editor/JpegBaselineDc.h"
#include "editor/JpegDcPicture.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <vector>

namespace editor
{

namespace
{

// Longest side, in pixels, of a photo decoded for no box in particular.
constexpr int kMaxPhotoSide = 2048;

// The JPEG decoder shows a picture at an eighth of its size or less from the
// DC coefficients alone.
constexpr int kDcOnlyScale = 8;

unsigned byteAt(const QByteArray& b, qsizetype i)
{
    return i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
}

unsigned be16(const QByteArray& b, qsizetype i)
{
    return byteAt(b, i) << 8 | byteAt(b, i + 1);
}

// Where the entropy-coded data that begins at i ends: at the next marker
// other than a stuffed byte or a restart.
qsizetype scanEnd(const QByteArray& b, qsizetype i)
{
    for (; i + 1 < b.size(); ++i)
        if (byteAt(b, i) == 0xFF) {
            const unsigned next = byteAt(b, i + 1);
            if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7))
                return i;
        }
    return b.size();
}

// A progressive JPEG cut after the scans that bring every component's DC
// coefficients, with an end marker: all that a decode at an eighth of the
// size or less reads, and a small part of the file. Empty for any other
// picture, or when the scans are not in that order.
QByteArray dcScans(const QByteArray& b)
{
    if (be16(b, 0) != 0xFFD8)
        return {};
    bool progressive = false;
    std::vector<unsigned> components, withDc;
    qsizetype i = 2;
    while (i + 4 <= b.size() && byteAt(b, i) == 0xFF) {
        const unsigned marker = byteAt(b, i + 1);
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const qsizetype length = be16(b, i + 2);
        if (length < 2)
            return {};
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            progressive = marker == 0xC2;
            if (!progressive)
                return {};
            for (unsigned c = 0, n = byteAt(b, i + 9); c < n; ++c)
                components.push_back(byteAt(b, i + 10 + 3 * c));
        } else if (marker == 0xDA) {
            if (!progressive)
                return {};
            const unsigned n = byteAt(b, i + 4);
            const unsigned spectralStart = byteAt(b, i + 5 + 2 * n);
            if (spectralStart > 0) {
                // An AC scan: the cut falls here once every DC is in.
                for (unsigned c : components)
                    if (std::find(withDc.begin(), withDc.end(), c) == withDc.end())
                        return {};
                QByteArray cut = b.left(i);
                cut.append("\xFF\xD9", 2);
                return cut;
            }
            for (unsigned c = 0; c < n; ++c)
                withDc.push_back(byteAt(b, i + 5 + 2 * c));
            i = scanEnd(b, i + 2 + length);
            continue;
        } else if (marker == 0xD9) {
            return {};
        }
        i += 2 + length;
    }
    return {};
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
        QImage dc = jpegDcPicture(bytes);
        if (dc.isNull())
            dc = jpegBaselineDcPicture(bytes);
        if (!dc.isNull())
            return upright(dc.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                           reader.transformation());
        const QByteArray scans = dcScans(bytes);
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
