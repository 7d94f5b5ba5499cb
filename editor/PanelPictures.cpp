#include "editor/PanelPictures.h"

#include <QBuffer>
#include <QFont>
#include <QImageReader>
#include <QPainter>

namespace editor
{

namespace
{

// Longest side, in pixels, of a photo decoded for the panel.
constexpr int kMaxPhotoSide = 2048;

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

QPixmap loadPhoto(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // A camera photo is decoded at a size the panel can use, which also keeps
    // it within the decoder's memory limit. The scaled size is given as stored,
    // before the turn.
    const QSize stored = reader.size();
    if (stored.width() > kMaxPhotoSide || stored.height() > kMaxPhotoSide)
        reader.setScaledSize(stored.scaled(kMaxPhotoSide, kMaxPhotoSide, Qt::KeepAspectRatio));
    return QPixmap::fromImage(reader.read());
}

QPixmap photoFromData(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    return QPixmap::fromImage(reader.read());
}

} // namespace editor
