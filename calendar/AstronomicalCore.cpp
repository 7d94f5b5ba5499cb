#include "calendar/AstronomicalCore.h"

#include "calendar/EarthSeries.h"
#include "calendar/MoonSeries.h"
#include "calendar/Slack.h"

#include <algorithm>
#include <cmath>

namespace zongpu::calendar
{

namespace
{

// Rows of φ, ω, ω₂, a (0.01″) and the obliquity amplitude (unused here).
constexpr double kNutation[10][5] = {
    {2.1824, -33.75705, 0.000036, -1720, 920},
    {3.5069, 1256.66393, 0.000011, -132, 57},
    {1.3375, 16799.4182, -0.000051, -23, 10},
    {4.3649, -67.5141, 0.000072, 21, -9},
    {0.04, -628.302, 0, -14, 0},
    {2.36, 8328.691, 0, 7, 0},
    {3.46, 1884.966, 0, -5, 2},
    {5.44, 16833.175, 0, -4, 2},
    {3.69, 25128.11, 0, -3, 0},
    {3.55, 628.362, 0, 2, 0},
};

// Start year and cubic coefficients (seconds) of each delta-T row.
constexpr double kDeltaT[20][5] = {
    {-4000, 108371.7, -13036.8, 392, 0},
    {-500, 17201, -627.82, 16.17, -0.3413},
    {-150, 12200.6, -346.41, 5.403, -0.1593},
    {150, 9113.8, -328.13, -1.647, 0.0377},
    {500, 5707.5, -391.41, 0.915, 0.3145},
    {900, 2203.4, -283.45, 13.034, -0.1778},
    {1300, 490.1, -57.35, 2.085, -0.0072},
    {1600, 120, -9.81, -1.532, 0.1403},
    {1700, 10.2, -0.91, 0.51, -0.037},
    {1800, 13.4, -0.72, 0.202, -0.0193},
    {1830, 7.8, -1.81, 0.416, -0.0247},
    {1860, 8.3, -0.13, -0.406, 0.0292},
    {1880, -5.4, 0.32, -0.183, 0.0173},
    {1900, -2.3, 2.06, 0.169, -0.0135},
    {1920, 21.2, 1.69, -0.304, 0.0167},
    {1940, 24.2, 1.22, -0.064, 0.0031},
    {1960, 33.2, 0.51, 0.231, -0.0109},
    {1980, 51, 1.29, -0.026, 0.0032},
    {2000, 63.87, 0.1, 0, 0},
    {2005, 64.7, 0.4, 0, 0},
};
constexpr double kDeltaTEndYear = 2015;
constexpr double kDeltaTEndValue = 69;

constexpr double kEarthL0Numbers = 558;
constexpr double kMoonM0Numbers = 2652;

// Count of numbers used of a series: the share of its numbers, rounded,
// plus one term for the series after the first, at most all of them.
int numbersUsed(double share, std::size_t count, int k, int extra)
{
    double used = std::floor(share * static_cast<double>(count) + 0.5);
    if (k >= 1)
        used += extra;
    return static_cast<int>(std::min(used, static_cast<double>(count)));
}

double sumSeries6(const SeriesTerms& series, double t, int numbers)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    double sum = 0;
    for (int i = 0; i < numbers; i += 6) {
        const double* r = series.values + i;
        sum +=
            r[0] * std::cos(r[1] + r[2] * t + r[3] * t2 / 1e4 + r[4] * t3 / 1e8 + r[5] * t4 / 1e8);
    }
    return sum;
}

} // namespace

double arcsecondsPerRadian()
{
    return kArcsecondsPerRadian;
}
double twoPi()
{
    return kTwoPi;
}

double floorInt(double x)
{
    return std::floor(x);
}

double julianDay(double year, double month, double day)
{
    const bool gregorian = atLeast(372 * year + 31 * month + std::floor(day), 588829);
    if (month < 3) {
        year -= 1;
        month += 12;
    }
    double b = 0;
    if (gregorian) {
        const double a = std::floor(year / 100);
        b = 2 - a + std::floor(a / 4);
    }
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b -
           1524.5;
}

double julianDayOfDate(const DateParts& d)
{
    const double fraction = ((d.second / 60 + d.minute) / 60 + d.hour) / 24;
    return julianDay(std::trunc(d.year), std::trunc(d.month), d.day + fraction);
}

DateParts dateOfJulianDay(double jd)
{
    const double x = jd + 0.5;
    const double z = std::floor(x);
    const double f = x - z;
    double a = z;
    if (atLeast(z, 2299161)) {
        const double alpha = std::floor((z - 1867216.25) / 36524.25);
        a = z + 1 + alpha - std::floor(alpha / 4);
    }
    const double b = a + 1524;
    const double c = std::floor((b - 122.1) / 365.25);
    const double r = b - std::floor(365.25 * c);
    const double e = std::floor(r / 30.601);
    DateParts out;
    out.day = r - std::floor(30.601 * e);
    if (e > 13) {
        out.month = e - 13;
        out.year = c - 4715;
    } else {
        out.month = e - 1;
        out.year = c - 4716;
    }
    const double hours = 24 * f;
    out.hour = std::floor(hours);
    const double minutes = (hours - out.hour) * 60;
    out.minute = std::floor(minutes);
    out.second = (minutes - out.minute) * 60;
    return out;
}

double deltaTParabola(double year, double c)
{
    const double x = (year - 1820) / 100;
    return -20 + c * x * x;
}

double deltaTSeconds(double year)
{
    if (atLeast(year, kDeltaTEndYear)) {
        if (year > kDeltaTEndYear + 100)
            return deltaTParabola(year, 31);
        return deltaTParabola(year, 31) - (deltaTParabola(kDeltaTEndYear, 31) - kDeltaTEndValue) *
                                              (kDeltaTEndYear + 100 - year) / 100;
    }
    int i = 0;
    while (i < 19 && atLeast(year, kDeltaT[i + 1][0]))
        ++i;
    const double* row = kDeltaT[i];
    const double next = i < 19 ? kDeltaT[i + 1][0] : kDeltaTEndYear;
    const double x = (year - row[0]) / (next - row[0]) * 10;
    return row[1] + row[2] * x + row[3] * x * x + row[4] * x * x * x;
}

double deltaTDays(double dayNumber)
{
    return deltaTSeconds(dayNumber / 365.2425 + 2000) / 86400;
}

double sumSeries3(const SeriesTerms& series, double tau, int numbers)
{
    double sum = 0;
    for (int i = 0; i < numbers; i += 3) {
        const double* r = series.values + i;
        sum += r[0] * std::cos(r[1] + r[2] * tau);
    }
    return sum;
}

double sumEarthSeries(int k, double tau, double share)
{
    const SeriesTerms& s = earthSeries[k];
    return sumSeries3(s, tau, numbersUsed(share, s.count, k, 3));
}

double earthLongitude(double t, double n)
{
    const double tau = t / 10;
    const double share = lessThan(n, 0) ? 1 : 3 * n / kEarthL0Numbers;
    double sum = 0;
    for (int k = 5; k >= 0; --k)
        sum = sum * tau + sumEarthSeries(k, tau, share);
    return sum / 1e10 + (-0.0728 - 2.7702 * tau - 1.1019 * tau * tau - 0.0996 * tau * tau * tau) /
                            kArcsecondsPerRadian;
}

double nutationInLongitude(double t)
{
    double sum = 0;
    for (int i = 0; i < 10; ++i) {
        const double* r = kNutation[i];
        const double c = i == 0 ? -1.742 * t : 0;
        sum += (r[3] + c) * std::sin(r[0] + r[1] * t + r[2] * t * t);
    }
    return sum / 100 / kArcsecondsPerRadian;
}

double sunAberration(double t)
{
    const double v = -0.043126 + 628.301955 * t - 0.000002732 * t * t;
    const double e = 0.016708634 - 0.000042037 * t - 0.0000001267 * t * t;
    return -20.49552 * (1 + e * std::cos(v)) / kArcsecondsPerRadian;
}

double sunApparentLongitude(double t, double n)
{
    return earthLongitude(t, n) + nutationInLongitude(t) + sunAberration(t) + kPi;
}

double earthSpeed(double t)
{
    const double f = 628.307585 * t;
    return 628.332 + 21 * std::sin(1.527 + f) + 0.44 * std::sin(1.48 + 2 * f) +
           0.129 * std::sin(5.82 + f) * t + 0.00055 * std::sin(4.21 + f) * t * t;
}

double sunLongitudeInverseFast(double w)
{
    const double v = 628.3319653318;
    double t = (w - 4.895062653589793) / v;
    t -= (0.000005297 * t * t + 0.0334166 * std::cos(4.669257 + 628.307585 * t) +
          0.0002061 * std::cos(2.67823 + 628.307585 * t) * t) /
         v;
    t += (w - earthLongitude(t, 8) - kPi +
          (20.5 + 17.2 * std::sin(2.1824 - 33.75705 * t)) / kArcsecondsPerRadian) /
         v;
    return t;
}

double sunLongitudeInverse(double w)
{
    double t = (w - 4.895062653589793) / 628.3319653318;
    t += (w - sunApparentLongitude(t, 10)) / earthSpeed(t);
    t += (w - sunApparentLongitude(t, -1)) / earthSpeed(t);
    return t;
}

double sumMoonSeries(int k, double t, double share)
{
    const SeriesTerms& s = moonSeries[k];
    return sumSeries6(s, t, numbersUsed(share, s.count, k, 6));
}

double moonLongitude(double t, double n)
{
    const double share = lessThan(n, 0) ? 1 : 6 * n / kMoonM0Numbers;
    double v = 0;
    for (int k = 3; k >= 0; --k)
        v = v * t + sumMoonSeries(k, t, share);
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    v += (3.81034409 + 8399.684730072 * t - 0.00003319 * t2 + 0.0000000311 * t3 -
          0.0000000002033 * t4) *
         kArcsecondsPerRadian;
    v += 5028.792262 * t + 1.1124406 * t2 + 0.00007699 * t3 - 0.000023479 * t4 -
         0.0000000178 * t4 * t;
    if (greaterThan(t, 10)) {
        const double x = t - 10;
        v += -0.866 + 1.43 * x + 0.054 * x * x;
    }
    return v / kArcsecondsPerRadian;
}

double moonAberration(double)
{
    return -3.4e-6;
}

double moonSunElongation(double t, double moonTerms, double earthTerms)
{
    return moonLongitude(t, moonTerms) + moonAberration(t) -
           (earthLongitude(t, earthTerms) + sunAberration(t) + kPi);
}

double moonSpeed(double t)
{
    return 8399.71 - 914 * std::sin(0.7848 + 8328.691425 * t + 0.0001523 * t * t) -
           (179 * std::sin(2.543 + 15542.7543 * t) + 160 * std::sin(0.1874 + 7214.0629 * t) +
            62 * std::sin(3.14 + 16657.3828 * t) + 34 * std::sin(4.827 + 16866.9323 * t) +
            22 * std::sin(4.9 + 23871.4457 * t) + 12 * std::sin(2.59 + 14914.4523 * t) +
            7 * std::sin(0.23 + 6585.7609 * t) + 5 * std::sin(0.9 + 25195.624 * t) +
            5 * std::sin(2.32 - 7700.3895 * t) + 5 * std::sin(3.88 + 8956.9934 * t) +
            5 * std::sin(0.49 + 7771.3771 * t));
}

double elongationInverseFast(double w)
{
    const double v = 7771.377145002;
    double t = (w + 1.08472) / v;
    t -= (-0.00003309 * t * t +
          0.10976 * std::cos(0.784758 + 8328.6914246 * t + 0.000152292 * t * t) +
          0.02224 * std::cos(0.1874 + 7214.0628654 * t - 0.00021848 * t * t) -
          0.03342 * std::cos(4.669257 + 628.307585 * t)) /
         v;
    const double l = moonLongitude(t, 20) -
                     (4.8950632 + 628.3319653318 * t + 0.000005297 * t * t +
                      0.0334166 * std::cos(4.669257 + 628.307585 * t) +
                      0.0002061 * std::cos(2.67823 + 628.307585 * t) * t +
                      0.000349 * std::cos(4.6261 + 1256.61517 * t) - 20.5 / kArcsecondsPerRadian);
    const double speed = 7771.38 - 914 * std::sin(0.7848 + 8328.691425 * t + 0.0001523 * t * t) -
                         179 * std::sin(2.543 + 15542.7543 * t) -
                         160 * std::sin(0.1874 + 7214.0629 * t);
    return t + (w - l) / speed;
}

double elongationInverse(double w)
{
    double v = 7771.37714500204;
    double t = (w + 1.08472) / v;
    t += (w - moonSunElongation(t, 3, 3)) / v;
    v = moonSpeed(t) - earthSpeed(t);
    t += (w - moonSunElongation(t, 20, 10)) / v;
    t += (w - moonSunElongation(t, -1, 60)) / v;
    return t;
}

double solarTermAccurate(double w)
{
    const double t = sunLongitudeInverse(w) * 36525;
    return t - deltaTDays(t) + kEightHours;
}

double moonPhaseAccurate(double w)
{
    const double t = elongationInverse(w) * 36525;
    return t - deltaTDays(t) + kEightHours;
}

namespace
{

// The fast instant, redone accurately when it lies within `margin` seconds
// of a Beijing midnight; delta-T stays that of the fast estimate.
double refinedInstant(double w, double (*fast)(double), double (*accurate)(double), double margin)
{
    const double t = fast(w) * 36525;
    double x = t - deltaTDays(t) + kEightHours;
    const double s = std::fmod(x + 0.5, 1.0) * 86400;
    if (lessThan(s, margin) || greaterThan(s, 86400 - margin))
        x = accurate(w) * 36525 - deltaTDays(t) + kEightHours;
    return x;
}

} // namespace

double solarTermHigh(double w)
{
    return refinedInstant(w, sunLongitudeInverseFast, sunLongitudeInverse, 1200);
}

double newMoonHigh(double w)
{
    return refinedInstant(w, elongationInverseFast, elongationInverse, 1800);
}

double solarTermLow(double w)
{
    const double v = 628.3319653318;
    double t = (w - 4.895062166) / v;
    t -= (53 * t * t + 334116 * std::cos(4.67 + 628.307585 * t) +
          2061 * std::cos(2.678 + 628.3076 * t) * t) /
         v / 10000000;
    const double l = 48950621.66 + 6283319653.318 * t + 53 * t * t +
                     334166 * std::cos(4.669257 + 628.307585 * t) +
                     3489 * std::cos(4.6261 + 1256.61517 * t) +
                     2060.6 * std::cos(2.67823 + 628.307585 * t) * t - 994 -
                     834 * std::sin(2.1824 - 33.75705 * t);
    t -= (l / 10000000 - w) / 628.332 + (32 * (t + 1.8) * (t + 1.8) - 20) / 86400 / 36525;
    return t * 36525 + kEightHours;
}

double newMoonLow(double w)
{
    const double v = 7771.377145002;
    double t = (w + 1.08472) / v;
    t -= (-0.0000331 * t * t + 0.10976 * std::cos(0.785 + 8328.6914 * t) +
          0.02224 * std::cos(0.187 + 7214.0629 * t) - 0.03342 * std::cos(4.669 + 628.3076 * t)) /
             v +
         (32 * (t + 1.8) * (t + 1.8) - 20) / 86400 / 36525;
    return t * 36525 + kEightHours;
}

std::string timeOfDayText(double dayNumber)
{
    const double u = dayNumber + 0.5;
    double s = std::floor((u - std::floor(u)) * 86400 + 0.5);
    const double h = std::floor(s / 3600);
    s -= 3600 * h;
    const double m = std::floor(s / 60);
    s -= 60 * m;
    // "0" and the number, cut to its last two characters.
    auto two = [](double v) {
        const long long n = static_cast<long long>(v);
        return std::string{static_cast<char>('0' + (n / 10) % 10), static_cast<char>('0' + n % 10)};
    };
    return two(h) + ":" + two(m) + ":" + two(s);
}

} // namespace zongpu::calendar
