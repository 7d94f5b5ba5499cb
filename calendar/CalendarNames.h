#pragma once

#include <array>
#include <string_view>

// The calendar's name tables.
namespace zongpu::calendar
{

inline constexpr std::array<std::string_view, 24> solarTermNames{
    "冬至", "小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨", "立夏", "小满", "芒种",
    "夏至", "小暑", "大暑", "立秋", "处暑", "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪"};
inline constexpr std::array<std::string_view, 8> weekdayNames{"日", "一", "二", "三",
                                                              "四", "五", "六", "七"};
inline constexpr std::array<std::string_view, 4> phaseNames{"朔", "上弦", "望", "下弦"};
inline constexpr std::array<std::string_view, 31> lunarDayNames{
    "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十", "十一",
    "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十", "廿一", "廿二",
    "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十", "卅一"};
inline constexpr std::array<std::string_view, 10> stemNames{"甲", "乙", "丙", "丁", "戊",
                                                            "己", "庚", "辛", "壬", "癸"};
inline constexpr std::array<std::string_view, 12> branchNames{"子", "丑", "寅", "卯", "辰", "巳",
                                                              "午", "未", "申", "酉", "戌", "亥"};
inline constexpr std::array<std::string_view, 12> zodiacNames{"鼠", "牛", "虎", "兔", "龙", "蛇",
                                                              "马", "羊", "猴", "鸡", "狗", "猪"};
inline constexpr std::array<std::string_view, 12> constellationNames{
    "摩羯", "水瓶", "双鱼", "白羊", "金牛", "双子", "巨蟹", "狮子", "处女", "天秤", "天蝎", "射手"};
inline constexpr std::array<std::string_view, 24> officerNames{
    "建", "除", "满", "平", "定", "执", "破", "危", "成", "收", "开", "闭",
    "建", "除", "满", "平", "定", "执", "破", "危", "成", "收", "开", "闭"};
inline constexpr std::array<std::string_view, 24> officerBranches{
    "子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥",
    "子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};

} // namespace zongpu::calendar
