#pragma once

#include <cstdint>
#include <functional>

namespace office
{

// The font a cell shows when none was written to it.
inline constexpr const char* kDefaultFontName = "宋体";
inline constexpr double kDefaultFontSize = 12.0;

enum class HAlign : std::uint8_t { General, Left, Center, Right };
enum class VAlign : std::uint8_t { Bottom, Top, Center };
enum class LineStyle : std::uint8_t { None, Thin, Double };

// Font and layout settings of one cell. Font name index 0 and size 0 mean the
// default font; other names are indexes into the sheet's font-name table.
struct CellFormat {
    std::uint16_t fontName = 0;
    float fontSize = 0;
    HAlign horizontal = HAlign::General;
    VAlign vertical = VAlign::Bottom;
    bool bold = false;
    bool wrap = false;
    bool shrink = false;
    bool stacked = false; // vertical text, one character under the other

    bool operator==(const CellFormat&) const = default;
};

struct CellFormatHash {
    std::size_t operator()(const CellFormat& f) const
    {
        std::uint64_t h = f.fontName;
        h = h * 1000003u + std::hash<float>()(f.fontSize);
        h = h * 31u + std::uint8_t(f.horizontal);
        h = h * 31u + std::uint8_t(f.vertical);
        h = h * 31u + (f.bold | f.wrap << 1 | f.shrink << 2 | f.stacked << 3);
        return std::size_t(h);
    }
};

// A border line on the grid: style and colour (0xRRGGBB; black when automatic).
struct GridLine {
    LineStyle style = LineStyle::None;
    std::uint32_t rgb = 0;
    bool operator==(const GridLine&) const = default;
};

// Changes to apply to cell formats in one pass; unset members change nothing.
struct FormatPatch {
    int fontName = -1;  // font-name index, -1: unchanged
    float fontSize = 0; // 0: unchanged
    bool setBold = false;
    HAlign horizontal = HAlign::General;
    bool setHorizontal = false;
    VAlign vertical = VAlign::Bottom;
    bool setVertical = false;
    bool setWrap = false;
    bool setShrink = false;
    bool setStacked = false;

    bool isEmpty() const
    {
        return fontName < 0 && fontSize == 0 && !setBold && !setHorizontal && !setVertical &&
               !setWrap && !setShrink && !setStacked;
    }
};

} // namespace office
