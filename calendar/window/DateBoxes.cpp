#include "calendar/window/DateBoxes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace calendar_window
{

const std::array<EraJump, 27> eraJumpTable{{
    {"民国元年", 1912, "1912至1948"}, {"宣统元年", 1909, "1909至1911"},
    {"光绪元年", 1875, "1875至1908"}, {"同治元年", 1862, "1862至1874"},
    {"咸丰元年", 1851, "1851至1861"}, {"道光元年", 1821, "1821至1850"},
    {"嘉庆元年", 1796, "1796至1820"}, {"乾隆元年", 1736, "1736至1795"},
    {"雍正元年", 1723, "1723至1735"}, {"康熙元年", 1662, "1662至1722"},
    {"顺治元年", 1644, "1644至1661"}, {"崇祯元年", 1628, "1628至1644"},
    {"天启元年", 1621, "1621至1627"}, {"万历元年", 1573, "1573至1620"},
    {"隆庆元年", 1567, "1567至1572"}, {"嘉靖元年", 1522, "1522至1566"},
    {"正德元年", 1506, "1506至1521"}, {"弘治元年", 1488, "1488至1505"},
    {"成化元年", 1465, "1465至1487"}, {"天顺元年", 1457, "1457至1464"},
    {"景泰元年", 1450, "1450至1456"}, {"正统元年", 1436, "1436至1449"},
    {"宣德元年", 1426, "1426至1435"}, {"洪熙元年", 1425, "1425至1425"},
    {"永乐元年", 1403, "1403至1424"}, {"建文元年", 1399, "1399至1402"},
    {"洪武元年", 1368, "1368至1398"},
}};

namespace
{

constexpr double kBoxLimit = 1e9;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

double dateBoxReal(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    // Decimal notation only: sign, digits, point and digits.
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    double value = 0;
    int digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++digits)
        value = std::min(value * 10 + (text[i] - '0'), 10 * kBoxLimit);
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    if (i != text.size() || digits == 0)
        return 0;
    value = std::min(value, kBoxLimit);
    return negative ? -value : value;
}

int dateBoxNumber(std::string_view text)
{
    return static_cast<int>(std::trunc(dateBoxReal(text)));
}

std::vector<int> yearItems()
{
    std::vector<int> years;
    years.reserve(kLastYear - kFirstYear);
    for (int y = kFirstYear; y <= kLastYear; ++y)
        if (y != 0)
            years.push_back(y);
    return years;
}

bool isLeapYear(int year)
{
    const int a = year < 0 ? year + 1 : year;
    if (year <= 1582)
        return a % 4 == 0;
    return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
}

std::vector<int> dayListItems(std::string_view yearText, std::string_view monthText)
{
    auto range = [](int from, int to, std::vector<int>& out) {
        for (int d = from; d <= to; ++d)
            out.push_back(d);
    };
    std::vector<int> days;
    for (std::string_view m : {"1", "3", "5", "7", "8", "10", "12"})
        if (monthText == m) {
            if (yearText == "1582" && monthText == "10") {
                range(1, 4, days);
                range(15, 31, days);
            } else
                range(1, 31, days);
            return days;
        }
    for (std::string_view m : {"4", "6", "9", "11"})
        if (monthText == m) {
            range(1, 30, days);
            return days;
        }
    if (monthText == "2")
        range(1, isLeapYear(dateBoxNumber(yearText)) ? 29 : 28, days);
    return days;
}

std::string weekdayHeader(int column)
{
    static constexpr std::array<std::string_view, 7> days{"日", "一", "二", "三", "四", "五", "六"};
    if (column < 1 || column > 7)
        return {};
    return "星 期 " + std::string(days[column - 1]);
}

int nextYear(int year)
{
    return year + 1 == 0 ? year + 2 : year + 1;
}

int previousYear(int year)
{
    return year - 1 == 0 ? year - 2 : year - 1;
}

DateStep stepYear(int year, int month, bool next)
{
    if (next && year > kLastYear - 1)
        return {false, year, month, kTooLateMessage};
    if (!next && year < kFirstYear + 1)
        return {false, year, month, kTooEarlyMessage};
    return {true, next ? nextYear(year) : previousYear(year), month, {}};
}

DateStep stepMonth(int year, int month, bool next)
{
    if (next) {
        if (month < 12)
            return {true, year, month + 1, {}};
        if (year >= kLastYear)
            return {false, year, month, kTooLateMessage};
        return {true, nextYear(year), 1, {}};
    }
    if (month > 1)
        return {true, year, month - 1, {}};
    if (year < kFirstYear + 1)
        return {false, year, month, kTooEarlyMessage};
    return {true, previousYear(year), 12, {}};
}

ShownMonth shownMonth(int year, int month)
{
    ShownMonth s{year, month, false, false, {}};
    if (s.year < kFirstYear) {
        s.year = kFirstYear;
        s.yearCorrected = true;
    } else if (s.year > kLastYear) {
        s.year = kLastYear;
        s.yearCorrected = true;
    }
    if (s.month < 1) {
        s.monthCorrected = true;
        if (s.year == kFirstYear) {
            s.month = 1;
            s.message = kTooEarlyMessage;
        } else {
            s.year = previousYear(s.year);
            s.yearCorrected = true;
            s.month = 12;
        }
    } else if (s.month > 12) {
        s.monthCorrected = true;
        if (s.year == kLastYear) {
            s.month = 12;
            s.message = kTooLateMessage;
        } else {
            s.year = nextYear(s.year);
            s.yearCorrected = true;
            s.month = 1;
        }
    }
    return s;
}

} // namespace calendar_window
