#include "RecordedMonths.h"

#include "calendar/AstronomicalCore.h"
#include "calendar/LunarCalendarRules.h"
#include "calendar/LunarYear.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

using namespace zongpu::calendar;

namespace
{

constexpr double kJ2000 = 2451545;
constexpr double kTermLength = 365.2422 / 24;
constexpr double kTermsFrom = 2322140.76; // first day of the solar-term corrections
constexpr double kNewMoonsFrom = 1947154; // first day of the new-moon corrections

long jdOf(int y, int m, int d)
{
    return std::lround(julianDay(y, m, d + 0.5));
}

int monthNumber(const std::string& name)
{
    static const std::map<std::string, int> numbers = {
        {"正", 1}, {"二", 2}, {"三", 3}, {"四", 4},  {"五", 5},    {"六", 6},
        {"七", 7}, {"八", 8}, {"九", 9}, {"十", 10}, {"十一", 11}, {"十二", 12}};
    const auto it = numbers.find(name);
    return it == numbers.end() ? 0 : it->second;
}

struct CalendarMonth {
    long firstJd = 0;
    int number = 0;
    bool leap = false;
};

// The calendar's month that holds Julian day jd.
CalendarMonth calendarMonthOf(long jd)
{
    const int d = static_cast<int>(jd - kJ2000);
    LunarYear ly;
    layoutLunarYear(d, ly);
    int s = 1;
    while (s < 14 && ly.newMoon(s + 1) <= d)
        ++s;
    return {ly.newMoon(s) + static_cast<long>(kJ2000), monthNumber(ly.monthName(s)),
            ly.leapSlot == s};
}

// Records whose first day lies in [from, until).
std::vector<const RecordedMonth*> recordsBetween(const std::vector<RecordedMonth>& records,
                                                 long from, long until)
{
    std::vector<const RecordedMonth*> out;
    auto it = std::lower_bound(records.begin(), records.end(), from,
                               [](const RecordedMonth& m, long jd) { return m.firstJd < jd; });
    for (; it != records.end() && it->firstJd < until; ++it)
        out.push_back(&*it);
    return out;
}

int disagreements(const std::vector<const RecordedMonth*>& window)
{
    int n = 0;
    for (const RecordedMonth* m : window)
        if (!agreesWithCalendar(*m))
            ++n;
    return n;
}

// Position in the new-moon text of the new moon on Julian day jd.
int newMoonPosition(long jd)
{
    return static_cast<int>(std::floor((jd - kNewMoonsFrom) / 29.5306)) + 1;
}

// Position in the solar-term text of the term that falls on Julian day jd.
int termPosition(long jd)
{
    return static_cast<int>(std::floor((jd - kTermsFrom) / kTermLength)) + 1;
}

const char* describe(const RecordedMonth& m)
{
    static std::string text;
    const CalendarMonth c = calendarMonthOf(m.firstJd);
    text = "JD " + std::to_string(m.firstJd) + " recorded " + (m.leap ? "闰" : "") +
           std::to_string(m.number) + ", calendar " + (c.leap ? "闰" : "") +
           std::to_string(c.number) + (c.firstJd != m.firstJd ? " (other first day)" : "");
    return text.c_str();
}

} // namespace

std::string mainLine(long jd)
{
    struct Span {
        long until;
        const char* dynasty;
    };
    static const Span spans[] = {
        {jdOf(690, 10, 16), "唐"},   {jdOf(705, 2, 21), "武周"},  {jdOf(907, 6, 5), "唐"},
        {jdOf(923, 11, 19), "後梁"}, {jdOf(936, 11, 28), "後唐"}, {jdOf(947, 3, 10), "後晉"},
        {jdOf(951, 2, 13), "後漢"},  {jdOf(960, 2, 4), "後周"},   {jdOf(1127, 6, 12), "北宋"},
        {jdOf(1279, 3, 20), "南宋"}, {jdOf(1368, 1, 23), "元"},   {jdOf(1644, 5, 1), "明"},
    };
    for (const Span& s : spans)
        if (jd < s.until)
            return s.dynasty;
    return "清";
}

std::vector<RecordedMonth> recordedMonths(const std::vector<DilaMonth>& months,
                                          const std::vector<DilaEra>& eras)
{
    std::map<int, std::string> dynastyOfEra;
    for (const DilaEra& e : eras)
        dynastyOfEra[e.id] = e.dynasty;
    std::map<long, RecordedMonth> byStart;
    std::set<long> fromFirstRow;
    const long end = jdOf(1912, 2, 18);
    for (const DilaMonth& m : months) {
        const long start = m.monthStart();
        if (!m.standard || start < jdOf(619, 1, 1) || start >= end || m.month < 1 || m.month > 12)
            continue;
        const std::string dynasty = dynastyOfEra[m.eraId];
        if (dynasty != mainLine(start))
            continue;
        // The row that opens a month wins over a row that continues it.
        const bool opens = m.startFrom == 1;
        if (byStart.count(start) && (!opens || fromFirstRow.count(start)))
            continue;
        byStart[start] = {start, m.month, m.leap != 0, dynasty};
        if (opens)
            fromFirstRow.insert(start);
    }
    std::vector<RecordedMonth> out;
    for (const auto& [start, m] : byStart)
        out.push_back(m);
    return out;
}

bool agreesWithCalendar(const RecordedMonth& m)
{
    const CalendarMonth c = calendarMonthOf(m.firstJd);
    return c.firstJd == m.firstJd && c.number == m.number && c.leap == m.leap;
}

void fitRecordedMonths(std::string& terms, std::string& newMoons,
                       const std::vector<RecordedMonth>& records)
{
    useCorrectionTexts(terms, newMoons);
    // Solar terms are corrected from 1645-09-14; before, mean terms rule.
    const long termsFrom = static_cast<long>(kTermsFrom) + 60;
    struct Slot {
        std::string* text;
        int position;
    };
    int changed = 0;
    for (const RecordedMonth& m : records) {
        if (agreesWithCalendar(m))
            continue;
        std::printf("  %s month %s\n", m.dynasty.c_str(), describe(m));
        // Every correction that can move the month or its neighbours, and the
        // records that such a change can reach.
        const long lo = m.firstJd - 400, hi = m.firstJd + 400;
        const auto window = recordsBetween(records, lo - 400, hi + 400);
        std::vector<Slot> slots;
        const int n0 = std::max(1, newMoonPosition(m.firstJd) - 2);
        for (int p = n0;
             p <= newMoonPosition(m.firstJd) + 2 && p <= static_cast<int>(newMoons.size()) - 2; ++p)
            slots.push_back({&newMoons, p});
        if (m.firstJd >= termsFrom)
            for (int p = std::max(1, termPosition(lo));
                 p <= termPosition(hi) && p <= static_cast<int>(terms.size()); ++p)
                slots.push_back({&terms, p});
        // A change counts only when it mends and moves no first day, number
        // or leap flag away from a record that it agreed with.
        std::vector<bool> agreed, sameFirstDay;
        for (const RecordedMonth* r : window) {
            agreed.push_back(agreesWithCalendar(*r));
            sameFirstDay.push_back(calendarMonthOf(r->firstJd).firstJd == r->firstJd);
        }
        auto tryChange = [&](const std::vector<std::pair<Slot, char>>& change) {
            std::vector<char> old;
            for (const auto& [slot, c] : change) {
                old.push_back((*slot.text)[slot.position - 1]);
                (*slot.text)[slot.position - 1] = c;
            }
            useCorrectionTexts(terms, newMoons);
            int n = 0;
            for (std::size_t i = 0; i < window.size(); ++i) {
                if (agreesWithCalendar(*window[i]))
                    continue;
                const bool firstDayMoved =
                    sameFirstDay[i] &&
                    calendarMonthOf(window[i]->firstJd).firstJd != window[i]->firstJd;
                n += agreed[i] || firstDayMoved ? 1000 : 1;
            }
            for (std::size_t i = change.size(); i-- > 0;)
                (*change[i].first.text)[change[i].first.position - 1] = old[i];
            useCorrectionTexts(terms, newMoons);
            return n;
        };
        const int before = disagreements(window);
        int bestCount = before;
        std::vector<std::pair<Slot, char>> best;
        auto consider = [&](const std::vector<std::pair<Slot, char>>& change) {
            for (const auto& [slot, c] : change)
                if ((*slot.text)[slot.position - 1] == c)
                    return;
            const int n = tryChange(change);
            if (n < bestCount) {
                bestCount = n;
                best = change;
            }
        };
        // One changed character, else two.
        for (std::size_t a = 0; bestCount > 0 && a < slots.size(); ++a)
            for (char c : {'0', '1', '2'})
                if (bestCount > 0)
                    consider({{slots[a], c}});
        for (std::size_t a = 0; bestCount > 0 && a < slots.size(); ++a)
            for (std::size_t b = a + 1; bestCount > 0 && b < slots.size(); ++b)
                for (char ca : {'0', '1', '2'})
                    for (char cb : {'0', '1', '2'})
                        if (bestCount > 0)
                            consider({{slots[a], ca}, {slots[b], cb}});
        if (bestCount == before) {
            std::printf("    no correction of one day carries it\n");
            continue;
        }
        for (const auto& [slot, c] : best) {
            std::printf("    %s %d: \"%c\" -> \"%c\"\n",
                        slot.text == &terms ? "solar term" : "new moon", slot.position,
                        (*slot.text)[slot.position - 1], c);
            (*slot.text)[slot.position - 1] = c;
            ++changed;
        }
        useCorrectionTexts(terms, newMoons);
        if (bestCount > 0)
            std::printf("    %d months near it still differ\n", bestCount);
    }
    std::printf("recorded months: %d corrections changed\n", changed);
}

void printAgreement(const std::vector<RecordedMonth>& records)
{
    struct Count {
        int months = 0, agree = 0, firstDay = 0, number = 0, leap = 0;
    };
    std::vector<std::string> order;
    std::map<std::string, Count> counts;
    for (const RecordedMonth& m : records) {
        if (!counts.count(m.dynasty))
            order.push_back(m.dynasty);
        Count& c = counts[m.dynasty];
        ++c.months;
        const CalendarMonth ours = calendarMonthOf(m.firstJd);
        if (ours.firstJd != m.firstJd)
            ++c.firstDay;
        else if (ours.number != m.number)
            ++c.number;
        else if (ours.leap != m.leap)
            ++c.leap;
        else
            ++c.agree;
        if (ours.firstJd != m.firstJd || ours.number != m.number || ours.leap != m.leap)
            std::printf("  %s month %s\n", m.dynasty.c_str(), describe(m));
    }
    std::printf("months agreeing with the records (first day, number, leap flag):\n");
    for (const std::string& d : order) {
        const Count& c = counts[d];
        std::printf("  %s: %d of %d; other first day %d, other number %d, other leap flag %d\n",
                    d.c_str(), c.agree, c.months, c.firstDay, c.number, c.leap);
    }
}
