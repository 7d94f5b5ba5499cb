#pragma once

#include <QStringList>

namespace ui {

// Captions of the buttons a message box shows for its flags, in order; the
// index of the pressed caption is the box's result.
QStringList messageButtonCaptions(int flags);

// Index of the button that Escape or the close box presses.
int messageEscapeIndex(int flags);

// Icon part of the flags: 0, 16, 32, 48 or 64.
int messageIcon(int flags);

} // namespace ui
