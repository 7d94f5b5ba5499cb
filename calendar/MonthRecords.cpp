#include "calendar/MonthRecords.h"

#include "calendar/AstronomicalCore.h"
#include "calendar/CalendarNames.h"
#include "calendar/CalendarState.h"
#include "calendar/CalendarText.h"
#include "calendar/EraTable.h"
#include "calendar/Festivals.h"
#include "calendar/LunarCalendarRules.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zongpu::calendar
{

namespace
{

constexpr double kJ2000 = 2451545;

int floorMod(long long a, int m)
{
    return static_cast<int>(((a % m) + m) % m);
}

int wholeFloor(double x)
{
    return static_cast<int>(std::floor(x));
}

std::string stemBranch(long long x)
{
    return std::string(stemNames[floorMod(x, 10)]) + std::string(branchNames[floorMod(x, 12)]);
}

double firstDayNumber(int year, int month)
{
    return floorInt(julianDayOfDate(DateParts{double(year), double(month), 1, 12, 0, 0.1})) -
           kJ2000;
}

void fillLunarFields(int d, const LunarYear& ly, DayInfo& r)
{
    int t = wholeFloor((d - ly.newMoon(1)) / 30.0);
    if (t < 14 && ly.newMoon(t + 2) <= d)
        ++t;
    const int s = std::clamp(t + 1, 1, 14);
    r.lunarDay = d - ly.newMoon(s) + 1;
    r.lunarDayName = lunarDayNames[std::clamp(r.lunarDay, 1, 31) - 1];
    r.daysFromWinterSolstice = d - ly.term(1);
    r.daysFromSummerSolstice = d - ly.term(13);
    r.daysFromAutumnStart = d - ly.term(16);
    r.daysFromGrainInEar = d - ly.term(12);
    r.daysFromSlightHeat = d - ly.term(14);
    r.lunarMonthName = ly.monthName(s);
    r.lunarMonthLength = ly.monthLength(s);
    r.leapMark = ly.leapSlot != 0 && ly.leapSlot == s ? "闰" : "";
    r.nextLunarMonthName = s <= 13 ? ly.monthName(s + 1) : "";
    int q = wholeFloor((d - ly.term(1) - 7) / 15.2184);
    if (q <= 23 && d >= ly.term(q + 2))
        ++q;
    r.tableTermName =
        q >= 0 && q <= 23 && ly.term(q + 1) == d ? std::string(solarTermNames[q]) : "";
}

void fillYearFields(int d, const LunarYear& ly, DayInfo& r)
{
    const int o = d < ly.term(4) ? -365 : 0;
    r.yearCountBySpringStart = wholeFloor((ly.term(4) + o + 5844 - 35) / 365.2422 + 0.5);
    int start = ly.newMoon(3);
    for (int j = 1; j <= 14; ++j) {
        if (ly.monthName(j) != "正" || j == ly.leapSlot)
            continue;
        start = ly.newMoon(j);
        if (d >= start)
            break;
        start -= 365;
    }
    r.yearCountByNewYear = wholeFloor((start + 5810) / 365.2422 + 0.5);
    r.yearStemBranchBySpringStart = stemBranch(r.yearCountBySpringStart + 9000LL);
    r.yearStemBranchByNewYear = stemBranch(r.yearCountByNewYear + 9000LL);
    r.lunarYearNumber = r.yearCountByNewYear + 4682;
    r.yearCycleByNewYear = r.yearStemBranchByNewYear + "年【" +
                           std::string(zodiacNames[floorMod(r.yearCountByNewYear + 9000LL, 12)]) +
                           "年】";
}

void fillStemBranchFields(int d, const LunarYear& ly, DayInfo& r)
{
    int q = wholeFloor((d - ly.term(1)) / 30.43685);
    if (q < 12 && d >= ly.term(2 * q + 2))
        ++q;
    r.monthStemBranch = stemBranch(
        static_cast<long long>(std::floor((ly.term(13) + 390) / 365.2422)) * 12 + q + 900000);
    r.dayStemBranch = stemBranch(d - 6 + 9000000LL);
    q = wholeFloor((d - ly.term(1) - 15) / 30.43685);
    if (q < 11 && d >= ly.term(2 * q + 3))
        ++q;
    r.constellation = std::string(constellationNames[floorMod(q + 12, 12)]) + "座";
}

// Solar term and moon phase whose accurate instants fall on the day, in the
// civil time that set the calendar's days.
void fillInstantFields(int d, DayInfo& r)
{
    const double u = d + deltaTDays(d) - kEightHours;
    const double t = u / 36525;
    const double lambda = sunApparentLongitude(t, 3);
    double w = std::floor((lambda - 0.13) / kTwoPi * 24) * kTwoPi / 24 + kTwoPi / 24;
    double instant = solarTermAccurate(w);
    double x = civilInstant(instant);
    r.termName = r.termInstant = r.termTime = r.instantTimeName = "";
    bool meridian = false;
    if (std::floor(x + 0.5) == d) {
        r.termName = solarTermNames[floorMod(
            static_cast<long long>(std::floor(w / kTwoPi * 24 + 24000006.01)), 24)];
        r.termInstant = decimalText(x);
        r.termTime = timeOfDayText(x);
        meridian = onBeijingMeridian(instant);
    }
    const double e = moonSunElongation(t, 10, 3);
    w = std::floor((e - 0.78) / kPi * 2) * kPi / 2 + kTwoPi / 4;
    instant = moonPhaseAccurate(w);
    x = civilInstant(instant);
    r.phaseName = r.phaseInstant = r.phaseTime = "";
    if (std::floor(x + 0.5) == d) {
        r.phaseName = phaseNames[floorMod(
            static_cast<long long>(std::floor(w / kTwoPi * 4 + 4000000.01)), 4)];
        r.phaseInstant = decimalText(x);
        r.phaseTime = timeOfDayText(x);
        meridian = meridian || onBeijingMeridian(instant);
    }
    if (meridian)
        r.instantTimeName = kBeijingMeanTimeName;
}

DayInfo dayRecord(int year, int month, int d, int i, int n, int w0)
{
    DayInfo r;
    r.dayNumber = d;
    r.year = year;
    r.month = month;
    r.monthLength = n;
    r.firstWeekday = w0;
    const int p = i + w0 - 1;
    r.weekday = p % 7;
    r.weekRow = p / 7;
    r.weekRows = (n + w0 - 1) / 7 + 1;
    r.day = static_cast<int>(std::trunc(dateOfJulianDay(d + kJ2000).day));
    r.weekdayName = "星期" + std::string(weekdayNames[r.weekday]);
    LunarYear& ly = calendarState().lunarYear;
    if (d < ly.term(1) || d >= ly.term(25))
        layoutLunarYear(d, ly);
    fillLunarFields(d, ly, r);
    fillYearFields(d, ly, r);
    fillStemBranchFields(d, ly, r);
    islamicDate(d, r);
    r.festivalA = r.festivalB = r.festivalC = "";
    r.holiday = 0;
    gregorianFestivals(r);
    lunarFestivals(r);
    fillInstantFields(d, r);
    return r;
}

} // namespace

void computeMonth(int year, int month)
{
    if (year < kEarliestYear || year > kLatestYear || month < 1 || month > 12)
        return;
    const int a = year < 0 ? year + 1 : year;
    const double d1 = firstDayNumber(a, month);
    const double next = month == 12 ? firstDayNumber(a + 1, 1) : firstDayNumber(a, month + 1);
    const int n = static_cast<int>(next - d1);
    const int w0 = floorMod(static_cast<long long>(d1) + 2451546, 7);
    CalendarState& state = calendarState();
    state.monthFirstWeekday = w0;
    state.monthFirstDayNumber = d1;
    state.monthDayCount = n;
    for (int i = 1; i <= n && i <= 31; ++i)
        state.monthDays[i - 1] = dayRecord(year, month, static_cast<int>(d1) + i - 1, i, n, w0);
}

void islamicDate(int dayNumber, DayInfo& r)
{
    double b = dayNumber + 503105.0;
    const double z = std::floor((b + 0.1) / 10631);
    b -= 10631 * z;
    const double y = std::floor((b + 0.5) / 354.366);
    b -= std::floor(354.366 * y + 0.5);
    const double m = std::floor((b + 0.11) / 29.51);
    r.islamicYear = static_cast<int>(30 * z + y + 1);
    r.islamicMonth = static_cast<int>(m + 1);
    r.islamicDay = static_cast<int>(b - std::floor(29.51 * m + 0.5) + 1);
}

std::string dayOfficer(std::string_view monthBranch, std::string_view dayBranch)
{
    int i = 0;
    for (int k = 0; k < 12; ++k)
        if (branchNames[k] == monthBranch) {
            i = k + 1;
            break;
        }
    int j = 0;
    for (int k = i + 1; k <= 24; ++k)
        if (officerBranches[k - 1] == dayBranch) {
            j = k;
            break;
        }
    if (j == 0 || j < i)
        return {};
    return std::string(officerNames[j - i]);
}

std::string yearCycleText(int year)
{
    const long long a = year < 0 ? year + 1 : year;
    const long long x = a - 1984 + 9000;
    return stemBranch(x) + "年【" + std::string(zodiacNames[floorMod(x, 12)]) + "年】";
}

std::string eraNames(int year)
{
    const int a = year < 0 ? year + 1 : year;
    const std::string text = unpackTable(eraTable);
    std::vector<std::string> items;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        items.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    std::string out;
    for (std::size_t r = 0; r + 7 <= items.size(); r += 7) {
        const long long s = std::atoll(items[r].c_str());
        const long long c = std::atoll(items[r + 1].c_str());
        const long long o = std::atoll(items[r + 2].c_str());
        if (a < s || a >= s + c)
            continue;
        const long long n = a - s + o + 1;
        const std::string t = n == 1 ? "元" : std::to_string(n);
        if (!out.empty())
            out += ";";
        out += "[" + items[r + 3] + "]" + items[r + 4] + " " + items[r + 5] + " " + items[r + 6] +
               t + "年";
    }
    return out;
}

} // namespace zongpu::calendar
