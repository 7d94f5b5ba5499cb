// computeMonth for every month 1901–2100 against ICU computing the lunar
// date of every day of the same months. Times are per month.
#include "calendar/AstronomicalCore.h"
#include "calendar/CalendarState.h"
#include "calendar/MonthRecords.h"

#include <benchmark/benchmark.h>
#include <unicode/ucal.h>
#include <unicode/ustring.h>

#include <cmath>

using namespace zongpu::calendar;

namespace
{

constexpr int kFirstYear = 1901;
// Two hundred years of twelve months, 1901 to 2100, so the 2400 iterations visit every month once.
constexpr int kMonths = 200 * 12;

void computeMonthEveryMonth(benchmark::State& state)
{
    // Each run starts from the reset state, so the months are computed from the same beginning
    // every time.
    resetCalendarState();
    int i = 0;
    for (auto _ : state) {
        // Iteration i is year 1901 + i / 12 and month i % 12 + 1; i = 13 gives February 1902.
        computeMonth(kFirstYear + i / 12, i % 12 + 1);
        // Reading the first day's lunar day keeps the computation from being optimized away.
        benchmark::DoNotOptimize(calendarState().monthDays[0].lunarDay);
        i = (i + 1) % kMonths;
    }
    state.SetLabel("per month, 1901-2100 in turn; no goal: for reference");
}

void icuEveryMonth(benchmark::State& state)
{
    UChar zone[16];
    u_uastrcpy(zone, "GMT+08:00");
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* cal = ucal_open(zone, -1, "zh_CN@calendar=chinese", UCAL_DEFAULT, &status);
    if (U_FAILURE(status)) {
        state.SkipWithError("ICU Chinese calendar unavailable");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        const int year = kFirstYear + i / 12, month = i % 12 + 1;
        const double first = std::floor(julianDay(year, month, 1.5));
        // The floored day numbers of this month's 1st and of the next month's 1st bound the loop
        // to every day of this month; for December the next is January of the following year.
        const double next = month == 12 ? std::floor(julianDay(year + 1, 1, 1.5))
                                        : std::floor(julianDay(year, month + 1, 1.5));
        for (double jd = first; jd < next; ++jd) {
            // 2440587.5 is the Julian day of the Unix epoch, so this turns the day into Unix
            // milliseconds; the whole day number falls at noon UT, and taking off 8 hours gives
            // noon in the GMT+8 zone.
            ucal_setMillis(cal, (jd - 2440587.5) * 86400000.0 - 8 * 3600000.0, &status);
            benchmark::DoNotOptimize(ucal_get(cal, UCAL_MONTH, &status));
            benchmark::DoNotOptimize(ucal_get(cal, UCAL_DATE, &status));
            benchmark::DoNotOptimize(ucal_get(cal, UCAL_IS_LEAP_MONTH, &status));
        }
        i = (i + 1) % kMonths;
    }
    ucal_close(cal);
    state.SetLabel("per month, 1901-2100 in turn; no goal: for reference");
}

} // namespace

BENCHMARK(computeMonthEveryMonth)->Iterations(kMonths)->Unit(benchmark::kMicrosecond);
BENCHMARK(icuEveryMonth)->Iterations(kMonths)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
