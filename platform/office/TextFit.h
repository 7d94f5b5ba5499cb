#pragma once

#include <string_view>

namespace office
{

// Points between a cell's side and its text, as the painter lays text out.
inline constexpr double kCellTextPadding = 1.5;
// The smallest font size text is drawn at.
inline constexpr double kMinDrawnFontSize = 1.0;

// Font size at which a shrink-to-fit stack of `count` characters is drawn:
// `size` when the stack fits, else smaller, in whole half points, so that it
// fits both the room's height (count line pitches of `pitchEm` em) and its
// width (the widest character, `widestEm` em), never below
// kMinDrawnFontSize. Where the height alone brings it to that size, the
// width is not looked at. Rooms are in points, inside the cell's padding.
double shrunkStackSize(double size, double count, double pitchEm, double widestEm,
                       double roomHeight, double roomWidth);

// Width of one character in em on the generous side of what the faces
// draw: 1 for wide characters (U+2000 and above: CJK, box drawing, marks),
// 0.6 for others. `lead` is the character's first UTF-8 byte.
inline double estimatedCharEms(unsigned char lead)
{
    return lead >= 0xE2 ? 1.0 : 0.6;
}

// Size at which the page painter's faces draw a font of `size` points: Qt
// sets a face in whole pixels, and the painter's pixel is a point.
double drawnFontSize(double size);

// Width in points of `text` set on one line in `fontName` at `size`, as the
// page painter draws it (at drawnFontSize), line breaks left out. Measured
// with the faces that draw it where a QGuiApplication runs, else estimated
// (estimatedCharEms).
double drawnLineWidth(std::string_view text, std::string_view fontName, bool bold, double size);

// Font size at which a shrink-to-fit line of text is drawn in a room
// `roomWidth` points wide, `width` being its width drawn at `size`: `size`
// when it fits, else the largest whole point size at which it does (never
// below kMinDrawnFontSize), since sizes between whole points are drawn at
// the nearest one.
double shrunkLineSize(double size, double width, double roomWidth);

// Line pitch of a font name in em: Excel's for the Chinese names, else 1.2.
double linePitchEms(std::string_view fontName);

// The largest size, `size` or less in whole half points (at least
// kMinDrawnFontSize), at which `text` in `fontName` fits a cell box of
// `width` x `height` points as the page painter lays it out: on one line,
// wrapped into lines, stacked, or stacked and wrapped into columns. Line
// breaks are left out, and break wrapped lines. Character widths are
// estimated (estimatedCharEms).
double fittingFontSize(std::string_view text, std::string_view fontName, double size, double width,
                       double height, bool stacked, bool wrap);

} // namespace office
