#pragma once

#include "calendar/DateParts.h"
#include "calendar/SeriesTerms.h"

#include <string>

// Julian days, delta-T, the apparent longitudes of the Sun and the Moon from
// truncated series, and the instants of solar terms and moon phases.
// Day numbers are Julian days minus 2451545; instants are Beijing time
// (UT + 8 h). t is in Julian centuries of dynamical time from J2000.0.
namespace zongpu::calendar
{

inline constexpr double kArcsecondsPerRadian = 206264.80624709636;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kEightHours = 0.3333333333333333;

// 206264.80624709636.
double arcsecondsPerRadian();
// 6.283185307179586.
double twoPi();

// Largest whole number not above x.
double floorInt(double x);

// Julian day of an astronomical year, month and day with its fraction;
// Gregorian from 1582-10-15, Julian before.
double julianDay(double year, double month, double day);
// Julian day of a date with clock time (year and month cut to whole numbers).
double julianDayOfDate(const DateParts& date);
// Calendar date and clock time of a Julian day.
DateParts dateOfJulianDay(double jd);

// Delta-T in seconds for a decimal year.
double deltaTSeconds(double year);
// −20 + c × ((year − 1820) / 100)² seconds.
double deltaTParabola(double year, double c);
// Delta-T in days at a day number.
double deltaTDays(double dayNumber);

// Sum of A × cos(B + C τ) over the first terms of a three-number series
// that fit in `numbers` numbers (rounded up to whole terms).
double sumSeries3(const SeriesTerms& series, double tau, int numbers);
// Sum of series k of earthSeries for the share of its numbers (1 = all).
double sumEarthSeries(int k, double tau, double share);
// Earth's heliocentric longitude in radians; n is the count of L0 terms
// used, a negative n means all terms.
double earthLongitude(double t, double n);
double nutationInLongitude(double t);
double sunAberration(double t);
// Apparent longitude of the Sun with n Earth terms.
double sunApparentLongitude(double t, double n);
// The Sun's speed in longitude, radians per century.
double earthSpeed(double t);
// t at which the Sun's apparent longitude is w (fast and accurate forms).
double sunLongitudeInverseFast(double w);
double sunLongitudeInverse(double w);

// Sum of series k of moonSeries for the share of its numbers (1 = all).
double sumMoonSeries(int k, double t, double share);
// Moon's geocentric longitude in radians; n is the count of M0 terms used,
// a negative n means all terms.
double moonLongitude(double t, double n);
double moonAberration(double t);
// Moon's longitude minus the Sun's, with the given term counts.
double moonSunElongation(double t, double moonTerms, double earthTerms);
// The Moon's speed in longitude, radians per century.
double moonSpeed(double t);
// t at which the elongation is w (fast and accurate forms).
double elongationInverseFast(double w);
double elongationInverse(double w);

// Beijing day numbers of the instant at which the Sun reaches longitude w
// (a multiple of π/12) or the elongation reaches w (a multiple of π/2).
double solarTermAccurate(double w);
double moonPhaseAccurate(double w);
double solarTermHigh(double w);
double newMoonHigh(double w);
double solarTermLow(double w);
double newMoonLow(double w);

// "hh:mm:ss" of the time of day of a day number; 24:00:00 within half a
// second of the next midnight.
std::string timeOfDayText(double dayNumber);

} // namespace zongpu::calendar
