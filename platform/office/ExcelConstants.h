#pragma once

#include "platform/office/CellFormat.h"

#include <cstdint>
#include <optional>

namespace office::xl
{

// Excel's numbers for alignments, line styles, border edges and colours.
inline constexpr int kCenter = -4108;
inline constexpr int kLeft = -4131;
inline constexpr int kRight = -4152;
inline constexpr int kTop = -4160;
inline constexpr int kBottom = -4107;
inline constexpr int kGeneral = 1;
inline constexpr int kContinuous = 1;
inline constexpr int kDouble = -4119;
inline constexpr int kLineNone = -4142;
inline constexpr int kEdgeLeft = 7;
inline constexpr int kEdgeTop = 8;
inline constexpr int kEdgeBottom = 9;
inline constexpr int kEdgeRight = 10;
inline constexpr int kVerticalText = -4166;

// Each returns nothing for a value Excel refuses (0 and unknown values).
std::optional<HAlign> horizontalAlignment(int value);
std::optional<VAlign> verticalAlignment(int value);
std::optional<LineStyle> lineStyle(int value);

// Excel's colour integer (0xBBGGRR) as 0xRRGGBB.
std::uint32_t colorToRgb(int value);

} // namespace office::xl
