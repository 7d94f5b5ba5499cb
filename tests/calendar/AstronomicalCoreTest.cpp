/*
 * Checks the calendar's astronomical core against fixed reference values and against sums computed
 * independently in this file. Julian day conversion is tested in both directions around J2000, the
 * 1582 calendar switch and day zero, and ΔT at table points and in its extrapolations. The Earth
 * and Moon longitude functions are compared with local Horner sums over the same series tables,
 * each truncated to the term counts an accuracy setting should select, and the full VSOP87D Earth
 * table is checked against its check values. Solar-term and new-moon instants are compared as day
 * numbers, and timeOfDayText turns them into clock times.
 */
#include "calendar/AstronomicalCore.h"
#include "calendar/EarthSeries.h"
#include "calendar/MoonSeries.h"
#include "calendar/Vsop87dEarthLongitude.h"

#include <QTest>

#include <cmath>

using namespace zongpu::calendar;

class AstronomicalCoreTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void julianDayOfDates_data();
    void julianDayOfDates();
    void datesOfJulianDays_data();
    void datesOfJulianDays();
    void deltaT_data();
    void deltaT();
    void earthTermCounts_data();
    void earthTermCounts();
    void moonTermCounts_data();
    void moonTermCounts();
    void moonAfterYear3000();
    void instants_data();
    void instants();
    void timeOfDay_data();
    void timeOfDay();
    void fullVsopSeriesMatchesCheckValues_data();
    void fullVsopSeriesMatchesCheckValues();
};

// Each row gives a date with a fractional day and its Julian day: J2000 is noon of 2000-01-01, and
// 1582-10-04 and 1582-10-15 lie exactly one day apart because the first is the last
// Julian-calendar day and the second the first Gregorian one.
void AstronomicalCoreTest::julianDayOfDates_data()
{
    QTest::addColumn<double>("year");
    QTest::addColumn<double>("month");
    QTest::addColumn<double>("day");
    QTest::addColumn<double>("expected");
    QTest::newRow("J2000") << 2000.0 << 1.0 << 1.5 << 2451545.0;
    QTest::newRow("first Gregorian day") << 1582.0 << 10.0 << 15.0 << 2299160.5;
    QTest::newRow("last Julian day") << 1582.0 << 10.0 << 4.0 << 2299159.5;
    QTest::newRow("day zero") << -4712.0 << 1.0 << 1.5 << 0.0;
}

void AstronomicalCoreTest::julianDayOfDates()
{
    QFETCH(double, year);
    QFETCH(double, month);
    QFETCH(double, day);
    QFETCH(double, expected);
    QCOMPARE(julianDay(year, month, day), expected);
    // The same date split into DateParts must give the identical value, with the whole day kept
    // and the fraction turned into hours, so day 1.5 becomes day 1 at hour 12.
    QCOMPARE(julianDayOfDate(
                 DateParts{year, month, std::floor(day), (day - std::floor(day)) * 24, 0, 0}),
             expected);
}

// In the other direction a Julian day ending in .5 falls at midnight and one ending in .0 at noon,
// so 2451545.0 gives 2000-01-01 12:00:00.
void AstronomicalCoreTest::datesOfJulianDays_data()
{
    QTest::addColumn<double>("jd");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("first Gregorian day") << 2299160.5 << QList<double>{1582, 10, 15, 0, 0, 0};
    QTest::newRow("last Julian day") << 2299159.5 << QList<double>{1582, 10, 4, 0, 0, 0};
    QTest::newRow("J2000") << 2451545.0 << QList<double>{2000, 1, 1, 12, 0, 0};
}

void AstronomicalCoreTest::datesOfJulianDays()
{
    QFETCH(double, jd);
    QFETCH(QList<double>, expected);
    const DateParts d = dateOfJulianDay(jd);
    const QList<double> got{d.year, d.month, d.day, d.hour, d.minute, d.second};
    QCOMPARE(got, expected);
}

void AstronomicalCoreTest::deltaT_data()
{
    QTest::addColumn<double>("year");
    QTest::addColumn<double>("seconds");
    // x is the extrapolation variable for years before -4000, here (-4100 + 4000) / 3500 · 10 ≈
    // -0.286; the expected parabola in x reduces to the -4000 value 108371.7 when x is 0.
    const double x = (-4100.0 + 4000) / 3500 * 10;
    QTest::newRow("1900 row start") << 1900.0 << -2.3;
    QTest::newRow("2000") << 2000.0 << 63.87;
    QTest::newRow("2015 end value") << 2015.0 << 69.0;
    QTest::newRow("2115 parabola") << 2115.0 << 249.7775;
    QTest::newRow("2200") << 2200.0 << 427.64;
    QTest::newRow("-4000") << -4000.0 << 108371.7;
    QTest::newRow("-4100 extrapolated") << -4100.0 << 108371.7 - 13036.8 * x + 392 * x * x;
}

void AstronomicalCoreTest::deltaT()
{
    QFETCH(double, year);
    QFETCH(double, seconds);
    // The tolerance is an absolute 1e-9 s, and a failure prints the computed value to 17 digits.
    QVERIFY2(std::fabs(deltaTSeconds(year) - seconds) < 1e-9,
             qPrintable(QString::number(deltaTSeconds(year), 'g', 17)));
}

namespace
{

// Earth longitude summed by hand over the first `terms` terms of each series.
double earthByHand(double t, const int* terms)
{
    // tau is t / 10, so t counts centuries and tau millennia; series k is multiplied by tau^k
    // through Horner's scheme, running from k = 5 down to 0.
    const double tau = t / 10;
    double sum = 0;
    for (int k = 5; k >= 0; --k)
        sum = sum * tau + sumSeries3(earthSeries[k], tau, 3 * terms[k]);
    // The series sum is scaled down by 1e10, then a cubic correction given in arcseconds is
    // converted to radians and added.
    return sum / 1e10 + (-0.0728 - 2.7702 * tau - 1.1019 * tau * tau - 0.0996 * tau * tau * tau) /
                            kArcsecondsPerRadian;
}

// Each Moon term has six values, an amplitude and the coefficients of its cosine argument as a
// polynomial in t, with the t², t³ and t⁴ coefficients scaled by 1e4, 1e8 and 1e8; series k is
// multiplied by t^k through Horner's scheme.
double moonSeriesByHand(double t, const int* terms)
{
    double sum = 0;
    for (int k = 3; k >= 0; --k) {
        double s = 0;
        for (int i = 0; i < terms[k]; ++i) {
            const double* r = moonSeries[k].values + 6 * i;
            s += r[0] * std::cos(r[1] + r[2] * t + r[3] * t * t / 1e4 + r[4] * t * t * t / 1e8 +
                                 r[5] * t * t * t * t / 1e8);
        }
        sum = sum * t + s;
    }
    return sum;
}

// A polynomial given in radians is converted to arcseconds and a second one already in arcseconds
// is added; callers add the series sum and divide the whole back into radians.
double moonMeanAndPrecession(double t)
{
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    return (3.81034409 + 8399.684730072 * t - 0.00003319 * t2 + 0.0000000311 * t3 -
            0.0000000002033 * t4) *
               kArcsecondsPerRadian +
           5028.792262 * t + 1.1124406 * t2 + 0.00007699 * t3 - 0.000023479 * t4 -
           0.0000000178 * t4 * t;
}

} // namespace

void AstronomicalCoreTest::earthTermCounts_data()
{
    QTest::addColumn<double>("n");
    QTest::addColumn<QList<int>>("terms");
    // For a requested count n the first series takes n terms and the later ones fewer, and -1
    // selects every term of each table, here 186, 114, 60, 8, 4 and 4.
    QTest::newRow("3") << 3.0 << QList<int>{3, 3, 2, 1, 1, 1};
    QTest::newRow("8") << 8.0 << QList<int>{8, 6, 4, 2, 2, 2};
    QTest::newRow("10") << 10.0 << QList<int>{10, 7, 5, 2, 2, 2};
    QTest::newRow("50") << 50.0 << QList<int>{50, 32, 17, 3, 2, 2};
    QTest::newRow("60") << 60.0 << QList<int>{60, 38, 21, 4, 3, 3};
    QTest::newRow("all") << -1.0 << QList<int>{186, 114, 60, 8, 4, 4};
}

void AstronomicalCoreTest::earthTermCounts()
{
    QFETCH(double, n);
    QFETCH(QList<int>, terms);
    for (double t : {-20.0, -1.3, 0.24, 7.5}) {
        const double expected = earthByHand(t, terms.constData());
        // This is exact equality, so earthLongitude has to sum the same terms in the same order as
        // earthByHand.
        QCOMPARE(earthLongitude(t, n), expected);
        // One term fewer in any series must show.
        QList<int> fewer = terms;
        fewer[2] -= 1;
        QVERIFY(earthByHand(t, fewer.constData()) != expected);
    }
}

void AstronomicalCoreTest::moonTermCounts_data()
{
    QTest::addColumn<double>("n");
    QTest::addColumn<QList<int>>("terms");
    QTest::newRow("3") << 3.0 << QList<int>{3, 2, 2, 1};
    QTest::newRow("10") << 10.0 << QList<int>{10, 5, 2, 1};
    QTest::newRow("20") << 20.0 << QList<int>{20, 8, 3, 2};
    QTest::newRow("all") << -1.0 << QList<int>{442, 149, 34, 2};
}

void AstronomicalCoreTest::moonTermCounts()
{
    QFETCH(double, n);
    QFETCH(QList<int>, terms);
    for (double t : {-30.0, -0.7, 0.0, 0.24, 9.9}) {
        const double expected =
            (moonSeriesByHand(t, terms.constData()) + moonMeanAndPrecession(t)) /
            kArcsecondsPerRadian;
        // The relative tolerance of 1e-12 gets a 1e-15 floor so that a result near zero still has
        // some room.
        QVERIFY(std::fabs(moonLongitude(t, n) - expected) < 1e-12 * std::fabs(expected) + 1e-15);
    }
}

void AstronomicalCoreTest::moonAfterYear3000()
{
    const int all[4] = {442, 149, 34, 2};
    const double at10 =
        (moonSeriesByHand(10, all) + moonMeanAndPrecession(10)) / kArcsecondsPerRadian;
    QVERIFY(std::fabs(moonLongitude(10, -1) - at10) < 1e-12 * at10);
    const double at12 =
        (moonSeriesByHand(12, all) + moonMeanAndPrecession(12) - 0.866 + 1.43 * 2 + 0.054 * 4) /
        kArcsecondsPerRadian;
    QVERIFY(std::fabs(moonLongitude(12, -1) - at12) < 1e-12 * at12);
}

void AstronomicalCoreTest::instants_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QString>("clock");
    // kind indexes the function table in instants(). The angle is 3π/2 for the winter solstice and
    // 0 for a new moon, and adding 2π asks for the same solstice one year later. Expected values
    // are day numbers from J2000 noon, so -9.84 falls in December 1999.
    enum { TermAccurate, TermHigh, PhaseAccurate, PhaseHigh };
    const double solstice = 3 * kPi / 2;
    QTest::newRow("1999 solstice, accurate")
        << int(TermAccurate) << solstice << -9.84458 << 1e-5 << u"15:43:48"_qs;
    QTest::newRow("1999 solstice, high")
        << int(TermHigh) << solstice << -9.8445833 << 1e-7 << u"15:43:48"_qs;
    QTest::newRow("2000 solstice, accurate")
        << int(TermAccurate) << solstice + kTwoPi << 355.40099 << 1e-5 << u"21:37:26"_qs;
    QTest::newRow("2000 solstice, high")
        << int(TermHigh) << solstice + kTwoPi << 355.40034 << 1e-5 << u"21:36:29"_qs;
    QTest::newRow("2000-01-07 new moon, accurate")
        << int(PhaseAccurate) << 0.0 << 5.59280 << 1e-5 << u"02:13:38"_qs;
    QTest::newRow("2000-01-07 new moon, high")
        << int(PhaseHigh) << 0.0 << 5.59371 << 1e-5 << QString();
}

void AstronomicalCoreTest::instants()
{
    QFETCH(int, kind);
    QFETCH(double, angle);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    QFETCH(QString, clock);
    double (*const f[])(double) = {solarTermAccurate, solarTermHigh, moonPhaseAccurate,
                                   newMoonHigh};
    const double x = f[kind](angle);
    QVERIFY2(std::fabs(x - expected) < tolerance, qPrintable(QString::number(x, 'f', 8)));
    if (!clock.isEmpty())
        QCOMPARE(QString::fromStdString(timeOfDayText(x)), clock);
}

void AstronomicalCoreTest::timeOfDay_data()
{
    QTest::addColumn<double>("dayNumber");
    QTest::addColumn<QString>("text");
    // Day number 0 is noon and the fraction counts from noon, so -0.5 is midnight and -100.25 lies
    // 0.75 day after the noon of day -101, giving 06:00:00.
    QTest::newRow("noon") << 0.0 << u"12:00:00"_qs;
    QTest::newRow("midnight") << -0.5 << u"00:00:00"_qs;
    // 0.4999999 day rounds to a whole second as 24:00:00 rather than as 00:00:00 of the next day.
    QTest::newRow("next midnight") << 0.4999999 << u"24:00:00"_qs;
    QTest::newRow("negative day") << -100.25 << u"06:00:00"_qs;
}

void AstronomicalCoreTest::timeOfDay()
{
    QFETCH(double, dayNumber);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(timeOfDayText(dayNumber)), text);
}

void AstronomicalCoreTest::fullVsopSeriesMatchesCheckValues_data()
{
    QTest::addColumn<double>("jd");
    QTest::addColumn<double>("l");
    // The Earth rows of the VSOP87D check file.
    QTest::newRow("2451545") << 2451545.0 << 1.7519238681;
    // The rows step back by 36525 days, one Julian century each.
    QTest::newRow("2415020") << 2415020.0 << 1.7391225563;
    QTest::newRow("2378495") << 2378495.0 << 1.7262638916;
    QTest::newRow("2341970") << 2341970.0 << 1.7134419105;
    QTest::newRow("2305445") << 2305445.0 << 1.7006065938;
    QTest::newRow("2268920") << 2268920.0 << 1.6877624960;
    QTest::newRow("2232395") << 2232395.0 << 1.6750110961;
    QTest::newRow("2195870") << 2195870.0 << 1.6622048657;
    QTest::newRow("2159345") << 2159345.0 << 1.6495143197;
    QTest::newRow("2122820") << 2122820.0 << 1.6367193623;
}

void AstronomicalCoreTest::fullVsopSeriesMatchesCheckValues()
{
    QFETCH(double, jd);
    QFETCH(double, l);
    // tau counts Julian millennia from J2000. Every term of the six series is summed by Horner's
    // scheme, then the angle is brought into [0, 2π) before it is compared to 2e-10 radian.
    const double tau = (jd - 2451545) / 365250;
    double sum = 0;
    for (int k = 5; k >= 0; --k) {
        const SeriesTerms& s = vsop87dEarthLongitude[k];
        sum = sum * tau + sumSeries3(s, tau, static_cast<int>(s.count));
    }
    sum = std::fmod(sum, kTwoPi);
    if (sum < 0)
        sum += kTwoPi;
    QVERIFY2(std::fabs(sum - l) < 2e-10, qPrintable(QString::number(sum, 'f', 12)));
}

QTEST_GUILESS_MAIN(AstronomicalCoreTest)
#include "AstronomicalCoreTest.moc"
