#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

// JPEG bytes with an EXIF orientation tag that says how to turn the picture
// for showing (6: a quarter turn clockwise), as phone cameras write them. The
// EXIF segment follows the JFIF one.
inline QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    const QByteArray tiff = QByteArray("MM\0\x2A\0\0\0\x08", 8) + QByteArray("\0\x01", 2) +
                            QByteArray("\x01\x12\0\x03\0\0\0\x01", 8) + char(0) +
                            char(orientation) + QByteArray(2, '\0') + QByteArray(4, '\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    const QByteArray segment =
        QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
    const int app0End = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    return jpeg.left(app0End) + segment + jpeg.mid(app0End);
}

// A JPEG of `image` with that tag.
inline QByteArray orientedJpeg(const QImage& image, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return withOrientation(jpeg, orientation);
}

// A portrait picture, red above and blue below: turned, its top shows where
// the red half is.
inline QImage redOverBlue()
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 30; y < 60; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixelColor(x, y, Qt::blue);
    return image;
}

// The red-over-blue picture saved to `path` as a phone photo turned a quarter
// clockwise (orientation 6); false when the file cannot be written.
inline bool writeTurnedPhoto(const QString& path)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(orientedJpeg(redOverBlue(), 6)) > 0;
}
