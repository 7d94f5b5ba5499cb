#include "platform/office/CellDates.h"

#include "platform/office/NumberFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace office
{

namespace
{

// Year, month and day of a count of days since 1970-01-01.
void civilFromDays(std::int64_t z, int* year, int* month, int* day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    *day = int(doy - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = int(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(int year, int month, int day)
{
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

DateKind dateKindOfCode(const std::string& code)
{
    bool date = false;
    bool time = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';')
            break;
        if (c == '"') {
            i = code.find('"', i + 1);
            if (i == std::string::npos)
                break;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const auto end = code.find(']', i);
            if (end == std::string::npos)
                break;
            const char inside = end > i + 1 ? char(code[i + 1] | 0x20) : 0;
            time = time || inside == 'h' || inside == 'm' || inside == 's'; // elapsed time
            i = end;
        } else {
            const char lower = char(c | 0x20);
            if (lower == 'y' || lower == 'd')
                date = true;
            else if (lower == 'h' || lower == 's')
                time = true;
        }
    }
    if (date && time)
        return DateKind::DateTime;
    return date ? DateKind::Date : time ? DateKind::Time : DateKind::None;
}

DateKind dateKindOfBuiltIn(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return DateKind::Time;
    if (id == 22)
        return DateKind::DateTime;
    return DateKind::None;
}

std::string dateText(double serial, DateKind kind, bool date1904)
{
    if (serial < 0 || serial > 2958466) // beyond 9999-12-31
        return generalNumberText(serial);
    std::int64_t days = std::int64_t(std::floor(serial));
    std::int64_t seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    char text[64];
    int year = 1900;
    int month = 2;
    int day = 29;
    // 1900 system: serial 60 is the 29 February 1900 that Excel counts.
    if (!(date1904 == false && days == 60)) {
        const std::int64_t unixDays = date1904 ? days - 24107 : days - (days < 60 ? 25568 : 25569);
        civilFromDays(unixDays, &year, &month, &day);
    }
    const int h = int(seconds / 3600);
    const int m = int(seconds / 60 % 60);
    const int s = int(seconds % 60);
    if (kind == DateKind::Time)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
    else if (kind == DateKind::DateTime && seconds != 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, h, m,
                      s);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

std::string isoDateText(const std::string& iso, DateKind kind)
{
    // "1987-12-30", "1987-12-30T12:30:00[.5]", with a zone ("Z", "+08:00")
    // taken to UTC; anything else as written.
    int year = 0, month = 0, day = 0, used = 0;
    if (std::sscanf(iso.c_str(), "%5d-%2d-%2d%n", &year, &month, &day, &used) != 3 || month < 1 ||
        month > 12 || day < 1 || day > 31)
        return iso;
    std::int64_t days = daysFromCivil(year, month, day);
    long seconds = 0;
    if (std::size_t(used) < iso.size()) {
        if (iso[std::size_t(used)] != 'T')
            return iso;
        int h = 0, m = 0, timeUsed = 0;
        double s = 0;
        const char* time = iso.c_str() + used + 1;
        if (std::sscanf(time, "%2d:%2d:%lf%n", &h, &m, &s, &timeUsed) != 3 || h > 24 || m > 59 ||
            s < 0 || s >= 61)
            return iso;
        seconds = std::lround(h * 3600 + m * 60 + s);
        const std::string zone(time + timeUsed);
        int zh = 0, zm = 0;
        char sign = 0;
        if (zone.empty() || zone == "Z") {
        } else if (std::sscanf(zone.c_str(), "%c%2d:%2d", &sign, &zh, &zm) == 3 &&
                   (sign == '+' || sign == '-') && zone.size() == 6) {
            seconds -= (sign == '+' ? 1 : -1) * (zh * 3600L + zm * 60L);
        } else {
            return iso;
        }
        days += seconds >= 0 ? seconds / 86400 : -((86399 - seconds) / 86400);
        seconds -= (seconds >= 0 ? seconds / 86400 : -((86399 - seconds) / 86400)) * 86400;
    }
    int y = 0, mo = 0, d = 0;
    civilFromDays(days, &y, &mo, &d);
    char text[48];
    if (kind == DateKind::Time)
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else if (kind == DateKind::DateTime && seconds != 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02ld:%02ld:%02ld", y, mo, d,
                      seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, mo, d);
    return text;
}

std::string isoTimeText(const std::string& duration)
{
    // PT[nH][nM][n[.n]S]
    if (duration.size() < 3 || duration.compare(0, 2, "PT") != 0)
        return duration;
    double total = 0;
    const char* p = duration.c_str() + 2;
    while (*p) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p || v < 0)
            return duration;
        const char unit = *end;
        if (unit == 'H')
            total += v * 3600;
        else if (unit == 'M')
            total += v * 60;
        else if (unit == 'S')
            total += v;
        else
            return duration;
        p = end + 1;
    }
    const long long seconds = std::llround(total);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

} // namespace office
