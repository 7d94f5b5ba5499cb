#include "biographies/BiographySizes.h"

namespace biographies
{

namespace
{

struct SizeRow {
    const char* font;
    const char* rows; // nullptr: not listed in that window
    const char* horizontal;
    const char* vertical;
};

// The last rows are calligraphy faces named after their writers.
const SizeRow kSizes[] = {
    {"华文中宋", "16.5", "17", "17"},
    {"华文楷体", "16.5", "17", "17"},
    {"华文行楷", "20", "20.5", "20.5"},
    {"华文新魏", "21", "21.5", "21.5"},
    {"华文彩云", "21", "21.5", "21.5"},
    {"华文琥珀", "21", "21.5", "21.5"},
    {"新宋体", "18.5", "19", "19"},
    {"楷体_GB2312", "18.5", "19", "19"},
    {"隶书", "18.5", "19", "19"},
    {"仿宋_GB2312", "18.5", "19", "19"},
    {"宋体", "18.5", "19", "19"},
    {"华文隶书", "20.5", "21", "21"},
    {"经典魏碑简", "21.5", "22", "22"},
    {"经典魏碑繁", "21.5", "22", "22"},
    {"汉仪行楷简", "21.5", "22", "22"},
    {"汉仪行楷繁", "21.5", "22", "22"},
    {"汉仪篆书繁", nullptr, nullptr, "22"},
    {"叶根友毛笔行书", "19", "19.5", "19.5"},
    {"钟齐志莽行书", "19", "19.5", "19.5"},
    {"方正舒体", "20.5", "21", "21"},
    {"禹卫书法行书简", "21.5", "22", "22"},
    {"禹卫书法行书繁", "21.5", "22", "22"},
    {"司马彦行书简", nullptr, nullptr, "17"},
    {"田英章楷书", nullptr, nullptr, "22"},
    {"庞中华行书", nullptr, nullptr, "22"},
};

} // namespace

std::optional<std::string> defaultBiographySize(BiographyLayout layout, const std::string& font)
{
    for (const SizeRow& row : kSizes) {
        if (font != row.font)
            continue;
        const char* size = layout == BiographyLayout::Rows         ? row.rows
                           : layout == BiographyLayout::Horizontal ? row.horizontal
                                                                   : row.vertical;
        if (size)
            return std::string(size);
        break;
    }
    if (layout == BiographyLayout::Vertical)
        return std::string("17");
    return std::nullopt;
}

const std::vector<std::string>& biographySizeItems()
{
    static const std::vector<std::string> items = [] {
        std::vector<std::string> out{"17"};
        for (int half = 24; half <= 48; ++half)
            out.push_back(half % 2 ? std::to_string(half / 2) + ".5" : std::to_string(half / 2));
        return out;
    }();
    return items;
}

} // namespace biographies
