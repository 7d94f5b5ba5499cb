#include "platform/db/TableName.h"

#include <array>
#include <string_view>

namespace db
{

namespace
{

constexpr std::string_view catalogName = "卷目录";
constexpr std::string_view volumePrefix = "卷";
constexpr std::array<std::string_view, 11> numerals = {"零", "一", "二", "三", "四", "五",
                                                       "六", "七", "八", "九", "十"};

bool isNumeral(std::string_view character)
{
    for (auto numeral : numerals) {
        if (character == numeral)
            return true;
    }
    return false;
}

} // namespace

bool isValidTableName(const std::string& name)
{
    const std::string_view text = name;
    if (text == catalogName)
        return true;
    // Every numeral is three bytes in UTF-8.
    if (text.size() != volumePrefix.size() + 6 || !text.starts_with(volumePrefix))
        return false;
    return isNumeral(text.substr(volumePrefix.size(), 3)) &&
           isNumeral(text.substr(volumePrefix.size() + 3, 3));
}

std::optional<std::string> tableIdentifier(const std::string& name)
{
    if (!isValidTableName(name))
        return std::nullopt;
    return "\"" + name + "\"";
}

} // namespace db
