#include "platform/office/ExcelConstants.h"

namespace office::xl
{

std::optional<HAlign> horizontalAlignment(int value)
{
    switch (value) {
    case kGeneral:
        return HAlign::General;
    case kLeft:
        return HAlign::Left;
    case kCenter:
        return HAlign::Center;
    case kRight:
        return HAlign::Right;
    default:
        return std::nullopt;
    }
}

std::optional<VAlign> verticalAlignment(int value)
{
    switch (value) {
    case kTop:
        return VAlign::Top;
    case kCenter:
        return VAlign::Center;
    case kBottom:
        return VAlign::Bottom;
    default:
        return std::nullopt;
    }
}

std::optional<LineStyle> lineStyle(int value)
{
    switch (value) {
    case kContinuous:
        return LineStyle::Thin;
    case kDouble:
        return LineStyle::Double;
    case kLineNone:
        return LineStyle::None;
    default:
        return std::nullopt;
    }
}

std::uint32_t colorToRgb(int value)
{
    const auto v = std::uint32_t(value) & 0xFFFFFFu;
    return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

} // namespace office::xl
