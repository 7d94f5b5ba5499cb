#pragma once

#include <QPixmap>

namespace editor
{

// The picture shown for a row without a photo: 160 x 240, the words 无照片
// written top to bottom in black on white.
QPixmap noPhotoPicture();

// A 12 x 12 marker shown beside the side-panel button.
QPixmap markerPicture();

// The picture of a photo file, whatever its extension says (JPEG, BMP, GIF,
// PNG); a null pixmap when it holds no picture.
QPixmap loadPhoto(const QString& path);

// The same for a photo's bytes. Both turn the picture upright as its
// orientation tag says.
QPixmap photoFromData(const QByteArray& bytes);

} // namespace editor
