#pragma once

// Biography texts and member photos for the benchmarks' genealogies.

#include "bench/BenchSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <string>

namespace bench
{

// A biography of a few paragraphs, 100 to 1,600 characters long.
inline std::string biography(int entry)
{
    const int length = 100 + (entry * 373) % 1500;
    std::string text;
    for (int i = 0; i < length; ++i) {
        text += utf8(0x4E00 + char32_t((entry * 31 + i * 7) % 6000));
        if (i % 97 == 96)
            text += "\r\n";
        else if (i % 13 == 12)
            text += "，";
    }
    return text;
}

// A small portrait JPEG (240 x 320), its background told by `entry`.
inline std::string photoBytes(int entry)
{
    QImage image(240, 320, QImage::Format_RGB32);
    image.fill(QColor(60 + entry % 120, 90, 140));
    QPainter p(&image);
    p.setBrush(QColor(230, 200, 170));
    p.drawEllipse(60, 40, 120, 150);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toStdString();
}

} // namespace bench
