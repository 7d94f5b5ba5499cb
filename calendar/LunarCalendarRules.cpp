#include "calendar/LunarCalendarRules.h"

#include "calendar/AstronomicalCore.h"
#include "calendar/CalendarState.h"
#include "calendar/CorrectionTables.h"
#include "calendar/Slack.h"

#include <cmath>
#include <string>
#include <utility>

namespace zongpu::calendar
{

namespace
{

// Start Julian day and mean lunation per row, then the end Julian day.
constexpr double kMeanNewMoons[] = {
    1457698.231017, 29.53067166, 1546082.512234, 29.53085106, 1640640.7353,   29.5306,
    1642472.151543, 29.53085439, 1683430.5093,   29.53086148, 1752148.041079, 29.53085097,
    1807665.420323, 29.53059851, 1883618.1141,   29.5306,     1907360.7047,   29.5306,
    1936596.2249,   29.5306,     1939135.6753,   29.5306,     1947168,
};

// Start Julian day and mean term length per row, then the end Julian day.
constexpr double kMeanSolarTerms[] = {
    1640650.479938, 15.218425,    1642476.703182, 15.21874996,  1683430.515601, 15.218750011,
    1752157.640664, 15.218749978, 1807675.003759, 15.218620279, 1883627.765182, 15.218612292,
    1907369.1281,   15.218449176, 1936603.140413, 15.218425,    1939145.52418,  15.218466998,
    1947180.7983,   15.218524844, 1964362.041824, 15.218533526, 1987372.340971, 15.218513908,
    1999653.819126, 15.218530782, 2007445.469786, 15.218535181, 2021324.917146, 15.218526248,
    2047257.232342, 15.218519654, 2070282.898213, 15.218425,    2073204.87285,  15.218515221,
    2080144.500926, 15.218530782, 2086703.688963, 15.218523776, 2110033.182763, 15.218425,
    2111190.300888, 15.218425,    2113731.271005, 15.218515671, 2120670.840263, 15.218425,
    2123973.309063, 15.218425,    2125068.997336, 15.218477932, 2136026.312633, 15.218472436,
    2156099.495538, 15.218425,    2159021.324663, 15.218425,    2162308.575254, 15.218461742,
    2178485.706538, 15.218425,    2178759.662849, 15.218445786, 2185334.0208,   15.218425,
    2187525.481425, 15.218425,    2188621.191481, 15.218437494, 2322147.76,
};

constexpr double kJ2000 = 2451545;
constexpr double kAstronomicalAgain = 2436935; // 1960-01-01 12:00

struct Regime {
    const double* table;
    int last; // index of the end Julian day
    double lead;
};

struct CorrectionTexts {
    std::string terms = unpackTable(solarTermCorrections);
    std::string newMoons = unpackTable(newMoonCorrections);
};

CorrectionTexts& correctionTexts()
{
    static CorrectionTexts texts;
    return texts;
}

const std::string& correctionText(bool term)
{
    const CorrectionTexts& t = correctionTexts();
    return term ? t.terms : t.newMoons;
}

// Number of the event (term from the 1999 March equinox, new moon from
// 2000-01-07) whose mean date is the last on or before j + lead.
double eventNumber(bool term, double j, double lead)
{
    if (term)
        return std::floor((j + lead - 2451259) / 365.2422 * 24);
    return std::floor((j + lead - 2451551) / 29.5306);
}

int meanDay(const Regime& r, double j)
{
    const double* t = r.table;
    int i = 0;
    while (atLeast(j + r.lead, t[i + 2]))
        i += 2;
    double d = std::floor(t[i] + t[i + 1] * std::floor((j + r.lead - t[i]) / t[i + 1]) + 0.5);
    if (d == 1683460)
        d = 1683461;
    return static_cast<int>(d - kJ2000);
}

int correctedDay(bool term, double j, double from, double n)
{
    const double low = term ? solarTermLow(n * kPi / 12) : newMoonLow(n * kTwoPi);
    const int d = static_cast<int>(std::floor(low + 0.5));
    const double period = term ? 365.2422 / 24 : 29.5306;
    const double position = std::floor((j - from) / period) + 1;
    const std::string& text = correctionText(term);
    if (position < 1 || position > static_cast<double>(text.size()))
        return d;
    const char c = text[static_cast<std::size_t>(position) - 1];
    return c == '1' ? d + 1 : c == '2' ? d - 1 : d;
}

} // namespace

int termOrNewMoonDay(double x, std::string_view kind)
{
    const bool term = kind == "气";
    const Regime r = term ? Regime{kMeanSolarTerms, 70, 7} : Regime{kMeanNewMoons, 22, 14};
    const double j = x + kJ2000;
    const double f1 = r.table[0] - r.lead;
    const double f2 = r.table[r.last] - r.lead;
    if (lessThan(j, f1) || atLeast(j, kAstronomicalAgain)) {
        const double n = eventNumber(term, j, r.lead);
        const double instant = term ? solarTermHigh(n * kPi / 12) : newMoonHigh(n * kTwoPi);
        return static_cast<int>(std::floor(instant + 0.5));
    }
    if (lessThan(j, f2))
        return meanDay(r, j);
    return correctedDay(term, j, f2, eventNumber(term, j, r.lead));
}

namespace
{

int floorMod(int a, int m)
{
    return ((a % m) + m) % m;
}

std::string monthName(int v, double j)
{
    std::string name(lunarMonthNameTable[floorMod(v, 12)]);
    if ((j >= 1724360 && j <= 1729794) || (j >= 1807724 && j <= 1808699))
        name = lunarMonthNameTable[floorMod(v + 1, 12)];
    if (j >= 1999349 && j <= 1999467)
        name = lunarMonthNameTable[floorMod(v + 2, 12)];
    if (j >= 1973067 && j <= 1977052) {
        if (floorMod(v, 12) == 0)
            name = "正";
        else if (v == 2)
            name = "一";
    }
    if (j == 1729794 || j == 1808699)
        name = "拾贰";
    return name;
}

// Month names of the three ancient calendars (years −721 to −104).
void nameAncientMonths(int yy, LunarYear& year)
{
    int start[3];
    const char* extra = "十三";
    int offset = 2;
    for (int l = 0; l < 3; ++l) {
        const double y = yy + l;
        double x;
        if (yy >= -220) {
            x = std::floor((y + 220) * 12.369 + 0.866) * 29.5306 - 810904;
            extra = "后九";
            offset = 11;
        } else if (yy >= -479) {
            x = std::floor((y + 479) * 12.368422 + 0.5) * 29.5306 - 905462;
        } else {
            x = std::floor((y + 721) * 12.368422 + 0.342) * 29.5306 - 993847;
        }
        start[l] = termOrNewMoonDay(x, "朔");
    }
    for (int k = 1; k <= 14; ++k) {
        const int nm = year.newMoon(k);
        const int a = nm >= start[2] ? 2 : nm >= start[1] ? 1 : 0;
        const int f = static_cast<int>(std::floor((nm - start[a] + 15) / 29.5306));
        year.monthNames[k - 1] = f >= 12
                                     ? std::string(extra)
                                     : std::string(lunarMonthNameTable[floorMod(f + offset, 12)]);
    }
}

} // namespace

bool onBeijingMeridian(double instant)
{
    // 1912-01-01 and 1929-01-01 at 00:00, UT+8.
    constexpr double from = 2419402.5 - kJ2000;
    constexpr double until = 2425612.5 - kJ2000;
    return instant >= from && instant < until;
}

double civilInstant(double instant)
{
    constexpr double meridianLag = 860.0 / 86400;
    return onBeijingMeridian(instant) ? instant - meridianLag : instant;
}

void useCorrectionTexts(std::string solarTerms, std::string newMoons)
{
    correctionTexts() = {std::move(solarTerms), std::move(newMoons)};
}

void layoutLunarYear(double d, LunarYear& year)
{
    double w = std::trunc(std::floor((d - 355 + 183) / 365.2422) * 365.2422 + 355);
    if (termOrNewMoonDay(w, "气") > d)
        w -= 365;
    for (int i = 1; i <= 25; ++i)
        year.termDays[i - 1] = termOrNewMoonDay(w + 15.2184 * (i - 1), "气");
    int b = termOrNewMoonDay(year.term(1), "朔");
    if (b > year.term(1))
        b -= 29;
    for (int j = 1; j <= 15; ++j)
        year.newMoonDays[j - 1] = termOrNewMoonDay(b + 29.5306 * (j - 1), "朔");
    int order[15];
    for (int k = 1; k <= 14; ++k) {
        year.monthLengths[k - 1] = year.newMoon(k + 1) - year.newMoon(k);
        order[k] = k;
    }
    year.leapSlot = 0;
    const int yy = static_cast<int>(std::floor((year.term(1) + 190) / 365.2422)) + 2000;
    if (yy >= -721 && yy <= -104) {
        nameAncientMonths(yy, year);
        return;
    }
    if (year.newMoon(14) <= year.term(25)) {
        int n = 2;
        while (n < 14 && year.newMoon(n + 1) > year.term(2 * n - 1))
            ++n;
        year.leapSlot = n;
        for (int k = n; k <= 14; ++k)
            order[k] -= 1;
    }
    for (int k = 1; k <= 14; ++k)
        year.monthNames[k - 1] = monthName(order[k] - 1, year.newMoon(k) + kJ2000);
}

void layoutLunarYear(double d)
{
    layoutLunarYear(d, calendarState().lunarYear);
}

} // namespace zongpu::calendar
