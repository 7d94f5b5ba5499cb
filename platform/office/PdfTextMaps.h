#pragma once

#include <string>
#include <string_view>

namespace office
{

// Qt's PDF engine writes each font's ToUnicode map by looking every glyph up
// in the font's character map and taking the lowest code point that maps to
// it. In CJK faces that share glyphs, that code point is often a radical
// (U+2F08 for 人, U+2F52 for 氏) or, for the space, a control character, so
// the text extracted or searched in the PDF differs from the text drawn.
// These functions rewrite those maps: a radical or stroke becomes the unified
// ideograph it stands for and a control character a space. Streams, objects
// and the cross-reference table are otherwise kept.

// The repaired file. The input comes back unchanged (and *changed false) when
// no map needs repair or when the file has no plain cross-reference table.
std::string repairPdfTextMaps(std::string_view pdf, bool* changed = nullptr);

// Repairs a PDF file in place (written to a temporary file, then renamed).
// Returns false with *error set when the file cannot be read or written.
bool repairPdfTextMapsInFile(const std::string& path, std::string* error = nullptr);

} // namespace office
