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

// The widest `text` can be drawn on one line, in em: one for each
// ideograph, Hangul syllable or full-width form (what they take in the
// faces the painter draws with), an em and a quarter for any other
// character, more than any of them takes.
double widestLineEms(std::string_view text);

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

// Pitch of the characters of a stack in a font name, in em, as both the page
// painter and LibreOffice space them at most. LibreOffice spaces them by the
// ascent plus descent of the face it draws (Song 1.05, Kai 1.10, Hei 1.18
// for the substitutes of the Chinese names), so the Chinese names take
// Excel's 1.1875. Other names take their face's ascent plus descent, 2 %
// more for LibreOffice's rounding, and kFallbackStackPitchEms at least when
// the face has no Chinese characters (LibreOffice then spaces them by the
// face it falls back to). Without a QGuiApplication, other names take 1.2.
double stackPitchEms(std::string_view fontName);

// Pitch of a stack of Chinese characters in LibreOffice when the face of the
// cell lacks them: that of the Noto CJK faces fontconfig falls back to
// (1.437 to 1.448, printed at up to 1.46 by LibreOffice's rounding).
inline constexpr double kFallbackStackPitchEms = 1.46;

// The largest size, `size` or less in whole half points (at least
// kMinDrawnFontSize), at which `text` in `fontName` fits a cell box of
// `width` x `height` points as the page painter lays it out: on one line,
// wrapped into lines, stacked, or stacked and wrapped into columns. Line
// breaks are left out, and break wrapped lines. Character widths are
// estimated (estimatedCharEms); stacks are spaced by stackPitchEms.
double fittingFontSize(std::string_view text, std::string_view fontName, double size, double width,
                       double height, bool stacked, bool wrap);

} // namespace office
