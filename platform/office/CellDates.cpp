#include "platform/office/CellDates.h"

#include "platform/office/WorkbookReader.h"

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
        return numberText(serial);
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
        const std::int64_t unixDays =
            date1904 ? days - 24107 : days - (days < 60 ? 25568 : 25569);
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

std::string isoDateText(const std::string& iso)
{
    // "1987-12-30" or "1987-12-30T12:30:00[.5]"; anything else as written.
    const auto t = iso.find('T');
    if (t == std::string::npos)
        return iso;
    int h = 0, m = 0;
    double s = 0;
    char tail = 0;
    if (std::sscanf(iso.c_str() + t + 1, "%2d:%2d:%lf%c", &h, &m, &s, &tail) != 3)
        return iso;
    const long seconds = std::lround(h * 3600 + m * 60 + s);
    if (seconds == 0)
        return iso.substr(0, t);
    if (seconds >= 86400)
        return iso;
    char text[32];
    std::snprintf(text, sizeof text, " %02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return iso.substr(0, t) + text;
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
