#include "calendar/Festivals.h"

#include "calendar/CalendarText.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zongpu::calendar
{

namespace
{

// Per month: day, class flag, optional year range, name.
constexpr std::array<std::string_view, 12> kSolarFestivals{
    "01#元旦",
    "02I世界湿地日,10.国际气象节,14I情人节",
    "01.国际海豹日,03.全国爱耳日,05.1963-9999学雷锋纪念日,08I妇女节,12I植树节,12.1925-"
    "9999孙中山逝世纪念日,"
    "14.国际警察日,15I1983-9999消费者权益日,17.中国国医节,17.国际航海日,21.世界森林日,21."
    "消除种族歧视国际日,"
    "21.世界儿歌日,22I世界水日,23I世界气象日,24.1982-9999世界防治结核病日,25."
    "全国中小学生安全教育日,"
    "30.巴勒斯坦国土日",
    "01I1564-9999愚人节,01.全国爱国卫生运动月(四月),01.税收宣传月(四月),07I世界卫生日,"
    "22I世界地球日,"
    "23.世界图书和版权日,24.亚非新闻工作者日",
    "01#1889-9999劳动节,04I青年节,05.碘缺乏病防治日,08.世界红十字日,12I国际护士节,15I国际家庭日,17."
    "国际电信日,"
    "18.国际博物馆日,20.全国学生营养日,23.国际牛奶日,31I世界无烟日",
    "01I1925-9999国际儿童节,05.世界环境保护日,06.全国爱眼日,17.防治荒漠化和干旱日,23."
    "国际奥林匹克日,25.全国土地日,"
    "26I国际禁毒日",
    "01I1997-9999香港回归,01I1921-9999中共诞辰,01.世界建筑日,02.国际体育记者日,07I1937-"
    "9999抗日战争,"
    "11I世界人口日,30.非洲妇女日",
    "01I1927-9999建军节,08.中国男子节(爸爸节)",
    "03I1945-9999抗日战争胜利,08.1966-9999国际扫盲日,08.国际新闻工作者日,09.毛泽东逝世纪念日,"
    "10I中国教师节,"
    "14.世界清洁地球日,16.国际臭氧层保护日,18I九·一八事变,20.国际爱牙日,27.世界旅游日,28I孔子诞辰",
    "01#1949-9999国庆节,01.世界音乐日,01.国际老人节,02#1949-9999国庆节假日,02."
    "国际和平与民主自由斗争日,"
    "03#1949-9999国庆节假日,04.世界动物日,06.老人节,08.全国高血压日,08.世界视觉日,09.世界邮政日,09."
    "万国邮联日,"
    "10I辛亥革命,10.世界精神卫生日,13.世界保健日,13.国际教师节,14.世界标准日,15.国际盲人节("
    "白手杖节),"
    "16.世界粮食日,17.世界消除贫困日,22.世界传统医药日,24.联合国日,31.世界勤俭日",
    "07.1917-9999十月社会主义革命,08.中国记者日,09.全国消防安全宣传教育日,10.世界青年节,"
    "11.国际科学与和平周(本日所属的一周),12.孙中山诞辰纪念日,14.世界糖尿病日,17.国际大学生节,17."
    "世界学生节,"
    "20.彝族年,21.彝族年,21.世界问候日,21.世界电视日,22.彝族年,29.国际声援巴勒斯坦人民国际日",
    "01I1988-9999世界艾滋病日,03.世界残疾人日,05.国际经济和社会发展志愿人员日,08.国际儿童电视日,09."
    "世界足球日,"
    "10.世界人权日,12I西安事变,13I南京大屠杀(1937年),20.澳门回归纪念,21.国际篮球日,24I平安夜,"
    "25I圣诞节,"
    "26.毛泽东诞辰纪念日",
};

// Month, week (1–4 n-th, 5 last grid row), weekday, class flag, name.
constexpr std::array<std::string_view, 11> kWeekFestivals{
    "0150I世界麻风日",
    "0520I国际母亲节",
    "0530I全国助残日",
    "0630I国际父亲节",
    "0730.被奴役国家周",
    "0932I国际和平日",
    "0940.国际聋人节 世界儿童日",
    "0950I世界海事日",
    "1011.国际住房日",
    "1013I国际减灾日",
    "1144I感恩节",
};

constexpr std::array<std::string_view, 11> kNineNumerals{"一", "二", "三", "四", "五", "六",
                                                         "七", "八", "九", "十", "零"};

struct LunarFestival {
    std::string_view key;
    std::string_view a, b, c;
    bool holiday;
};

// In the order the checks run.
constexpr LunarFestival kLunarFestivals[] = {
    {"正月初一", "春节 ", "", "", true},
    {"正月初二", "", "大年初二 ", "", false},
    {"五月初五", "端午节 ", "", "", true},
    {"八月十五", "中秋节 ", "", "", true},
    {"正月十五", "元宵节 ", "上元节 ", "壮族歌墟节 苗族踩山节 达斡尔族卡钦 ", false},
    {"正月十六", "", "", "侗族芦笙节(至正月二十) ", false},
    {"正月廿五", "", "", "填仓节 ", false},
    {"正月廿九", "", "", "送穷日 ", false},
    {"二月初一", "", "", "瑶族忌鸟节 ", false},
    {"二月初二", "", "春龙节(龙抬头) ", "畲族会亲节 ", false},
    {"二月初八", "", "", "傈傈族刀杆节 ", false},
    {"三月初三", "", "北帝诞 ", "苗族黎族歌墟节 ", false},
    {"三月十五", "", "", "白族三月街(至三月二十) ", false},
    {"三月廿三", "", "天后诞 ", "", false},
    {"四月初八", "", "牛王诞 ", "", false},
    {"四月十八", "", "", "锡伯族西迁节 ", false},
    {"五月十三", "", "关帝诞 ", "阿昌族泼水节 ", false},
    {"五月廿二", "", "", "鄂温克族米阔鲁节 ", false},
    {"五月廿九", "", "", "瑶族达努节 ", false},
    {"六月初六", "", "姑姑节 天贶节 ", "壮族祭田节 瑶族尝新节 ", false},
    {"六月廿四", "", "", "火把节、星回节(彝、白、佤、阿昌、纳西、基诺族 ) ", false},
    {"七月初七", "", "七夕(中国情人节,乞巧节,女儿节 ) ", "", false},
    {"七月十三", "", "", "侗族吃新节 ", false},
    {"七月十五", "", "中元节 鬼节 ", "", false},
    {"九月初九", "", "重阳节 ", "", false},
    {"十月初一", "", "祭祖节(十月朝) ", "", false},
    {"十月十五", "", "下元节 ", "", false},
    {"十月十六", "", "", "瑶族盘王节 ", false},
    {"十二初八", "", "腊八节 ", "", false},
};

void addByFlag(char flag, std::string_view name, DayInfo& r)
{
    const std::string text = std::string(name) + " ";
    if (flag == '#') {
        r.festivalA += text;
        r.holiday = 1;
    } else if (flag == 'I') {
        r.festivalB += text;
    } else if (flag == '.') {
        r.festivalC += text;
    }
}

std::string twoDigits(int v)
{
    return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

void weekFestivals(const DayInfo& in, DayInfo& r)
{
    const int w = in.weekday >= in.firstWeekday ? in.weekRow + 1 : in.weekRow;
    const int w5 = in.weekRow == in.weekRows - 1 ? 5 : w;
    const std::string mm = twoDigits(in.month);
    const std::string key1 = mm + std::to_string(w) + std::to_string(in.weekday);
    const std::string key2 = mm + std::to_string(w5) + std::to_string(in.weekday);
    for (std::string_view entry : kWeekFestivals) {
        const std::string_view key = entry.substr(0, 4);
        if (key == key1 || key == key2)
            addByFlag(entry[4], entry.substr(5), r);
    }
}

void dateFestivals(const DayInfo& in, DayInfo& r)
{
    if (in.month < 1 || in.month > 12)
        return;
    const std::string dd = twoDigits(in.day);
    std::string_view list = kSolarFestivals[in.month - 1];
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (entry.size() < 3 || entry.substr(0, 2) != dd)
            continue;
        const std::string_view rest = entry.substr(2);
        if (rest.size() >= 10 && rest[5] == '-') {
            const int from = std::atoi(std::string(rest.substr(1, 4)).c_str());
            const int to = std::atoi(std::string(rest.substr(6, 4)).c_str());
            if (from <= in.year && in.year <= to)
                addByFlag(rest[0], rest.substr(10), r);
        } else if (in.year >= 1850) {
            addByFlag(rest[0], rest.substr(1), r);
        }
    }
}

} // namespace

void gregorianFestivals(DayInfo& r)
{
    weekFestivals(r, r);
    dateFestivals(r, r);
}

void lunarFestivals(DayInfo& r)
{
    const std::string key =
        r.lunarMonthName + (byteLength(r.lunarMonthName) <= 3 ? "月" : "") + r.lunarDayName;
    if (r.tableTermName == "清明") {
        r.festivalA += r.tableTermName + " ";
        r.holiday = 1;
    } else if (!r.tableTermName.empty()) {
        r.festivalB += r.tableTermName + " ";
    }
    if (r.nextLunarMonthName == "正") {
        if ((key == "十二三十" && r.lunarMonthLength == 30) ||
            (key == "十二廿九" && r.lunarMonthLength == 29)) {
            r.festivalA += "除夕 ";
            r.holiday = 1;
        }
        if (key == "十二廿三")
            r.festivalB += "小年 ";
    }
    if (r.daysFromWinterSolstice >= 0 && r.daysFromWinterSolstice <= 80) {
        const int q = r.daysFromWinterSolstice / 9;
        const int rem = r.daysFromWinterSolstice % 9;
        const std::string n(kNineNumerals[q]);
        if (rem == 0)
            r.festivalB += "[" + n + "九] ";
        else
            r.festivalC += n + "九第" + std::to_string(rem + 1) + "天 ";
    }
    const std::string_view stem = firstCharacter(r.dayStemBranch);
    const std::string_view branch =
        firstCharacter(std::string_view(r.dayStemBranch).substr(stem.size()));
    if (r.daysFromSummerSolstice >= 20 && r.daysFromSummerSolstice <= 29 && stem == "庚")
        r.festivalB += "初伏 ";
    if (r.daysFromSummerSolstice >= 30 && r.daysFromSummerSolstice <= 39 && stem == "庚")
        r.festivalB += "中伏 ";
    if (r.daysFromAutumnStart >= 0 && r.daysFromAutumnStart <= 9 && stem == "庚")
        r.festivalB += "末伏 ";
    if (r.daysFromGrainInEar >= 0 && r.daysFromGrainInEar <= 9 && stem == "丙")
        r.festivalB += "入梅 ";
    if (r.daysFromSlightHeat >= 0 && r.daysFromSlightHeat <= 11 && branch == "未")
        r.festivalB += "出梅 ";
    if (r.leapMark == "闰")
        return;
    for (const LunarFestival& f : kLunarFestivals) {
        if (f.key != key)
            continue;
        r.festivalA += f.a;
        r.festivalB += f.b;
        r.festivalC += f.c;
        if (f.holiday)
            r.holiday = 1;
    }
}

} // namespace zongpu::calendar
