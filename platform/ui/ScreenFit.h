#pragma once

#include <QRect>
#include <QSize>

#include <algorithm>

namespace ui
{

// Where a window of the wanted size goes on a screen whose free area is
// `available`: no larger than that area, centred in it.
inline QRect fitOnScreen(const QSize& wanted, const QRect& available)
{
    const int width = std::min(wanted.width(), available.width());
    const int height = std::min(wanted.height(), available.height());
    return {available.left() + (available.width() - width) / 2,
            available.top() + (available.height() - height) / 2, width, height};
}

} // namespace ui
