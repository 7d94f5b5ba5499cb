#include "CorrectionBuilder.h"

#include "RecordedMonths.h"

#include "calendar/AstronomicalCore.h"
#include "calendar/LunarCalendarRules.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

using namespace zongpu::calendar;

namespace
{

constexpr double kJ2000 = 2451545;
constexpr double kAstronomicalAgain = 2436935; // 1960-01-01
constexpr double kLunation = 29.5306;
constexpr double kTermLength = 365.2422 / 24;

long jdOf(int y, int m, int d)
{
    return std::lround(julianDay(y, m, d + 0.5));
}

// Civil day (Julian day at noon) of an accurate instant given in UT+8 days:
// at the Beijing meridian in 1912–1928.
long civilDay(double instant)
{
    return std::lround(std::floor(civilInstant(instant) + 0.5) + kJ2000);
}

void nearestStart(const std::set<long>& s, long low, long& best, long& bestDistance)
{
    for (auto it = s.lower_bound(low - 3); it != s.end() && *it <= low + 3; ++it)
        if (std::labs(*it - low) < bestDistance) {
            best = *it;
            bestDistance = std::labs(*it - low);
        }
}

std::string characterOf(long diff, int& beyond)
{
    if (diff == 1)
        return "1";
    if (diff == -1)
        return "2";
    if (diff != 0)
        ++beyond;
    return "0";
}

} // namespace

std::string newMoonCorrectionText(const std::vector<DilaMonth>& months,
                                  const std::vector<DilaEra>& eras)
{
    std::map<int, std::string> dynastyOfEra;
    for (const DilaEra& e : eras)
        dynastyOfEra[e.id] = e.dynasty;
    std::map<std::string, std::set<long>> starts; // month starts per dynasty
    for (const DilaMonth& m : months)
        if (m.standard)
            starts[dynastyOfEra[m.eraId]].insert(m.monthStart());
    const double from = 1947154; // end of the mean new moons less the lead
    const long dilaEnd = jdOf(1912, 2, 18);
    std::string text;
    int beyond = 0, missing = 0, fromDila = 0, fromInstants = 0;
    for (int p = 1; p <= 16598; ++p) {
        const double j = from + (p - 0.5) * kLunation;
        const double n = std::floor((j + 14 - 2451551) / kLunation);
        const long low = std::lround(std::floor(newMoonLow(n * kTwoPi) + 0.5) + kJ2000);
        if (low >= kAstronomicalAgain) {
            text += "0";
            continue;
        }
        if (low < dilaEnd) {
            long best = 0, bestDistance = 4;
            // The main line first; any other dynasty where its months are missing.
            nearestStart(starts[mainLine(low)], low, best, bestDistance);
            for (auto it = starts.begin(); bestDistance > 3 && it != starts.end(); ++it)
                nearestStart(it->second, low, best, bestDistance);
            if (bestDistance > 3) {
                ++missing;
                std::printf(
                    "  new moon %d (JD %ld): no month of %s within 3 days; accurate instant used\n",
                    p, low, mainLine(low).c_str());
                text += characterOf(civilDay(moonPhaseAccurate(n * kTwoPi)) - low, beyond);
                continue;
            }
            ++fromDila;
            if (std::labs(best - low) > 1)
                std::printf("  new moon %d (JD %ld): month begins %ld days off\n", p, low,
                            best - low);
            text += characterOf(best - low, beyond);
        } else {
            ++fromInstants;
            text += characterOf(civilDay(moonPhaseAccurate(n * kTwoPi)) - low, beyond);
        }
    }
    std::printf("new moons: %d from DILA months, %d from accurate instants, %d without a month, %d "
                "off by more "
                "than one day\n",
                fromDila, fromInstants, missing, beyond);
    return text + "\r\n";
}

std::string solarTermCorrectionText()
{
    const double from = 2322140.76; // end of the mean solar terms less the lead
    std::string text;
    int beyond = 0;
    for (int p = 1; p <= 7567; ++p) {
        const double j = from + (p - 0.5) * kTermLength;
        const double n = std::floor((j + 7 - 2451259) / kTermLength);
        const long low = std::lround(std::floor(solarTermLow(n * kPi / 12) + 0.5) + kJ2000);
        if (low >= kAstronomicalAgain) {
            text += "0";
            continue;
        }
        text += characterOf(civilDay(solarTermAccurate(n * kPi / 12)) - low, beyond);
    }
    std::printf("solar terms: %d off by more than one day\n", beyond);
    return text;
}

void printCorrectionSummary(const char* name, const std::string& text)
{
    int counts[3] = {0, 0, 0};
    std::string first;
    int shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '2')
            ++counts[c - '0'];
        if ((c == '1' || c == '2') && shown < 8) {
            first += " " + std::to_string(i + 1) + "(" + c + ")";
            ++shown;
        }
    }
    std::printf("%s: %zu characters, %d zeros, %d ones, %d twos; first non-zero:%s\n", name,
                text.size(), counts[0], counts[1], counts[2], first.c_str());
}
