#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace editor
{

// The picture shown for a row without a photo: 160 x 240, the words 无照片
// written top to bottom in black on white.
QPixmap noPhotoPicture();

// A 12 x 12 marker shown beside the side-panel button.
QPixmap markerPicture();

// Photos of up to this many pixels decode within a moment at any box size;
// larger ones are decoded off the window thread.
inline constexpr qint64 kQuickPhotoPixels = 4'000'000;

// The size of the picture in `bytes` as shown (turned upright); invalid when
// its header names no picture.
QSize photoSize(const QByteArray& bytes);
QSize photoSize(const QString& path);

// The message of a photo refused for its size: the limits of
// image::judgePicture, in words.
QString photoTooLargeText();

// The picture in `bytes`, whatever a file name says (JPEG, BMP, GIF, PNG),
// turned upright as its orientation tag says and decoded to fit `box`: never
// larger than it is stored, so a camera photo of any size is decoded at about
// the size it is shown. Null when the bytes hold no picture, or one whose
// header claims more than image::judgePicture allows (nothing is decoded
// then). Safe on any thread. An empty box stands for 2048 x 2048.
QImage decodePhoto(const QByteArray& bytes, const QSize& box);

// The same for a photo file, read whole.
QImage decodePhotoFile(const QString& path, const QSize& box);

} // namespace editor
