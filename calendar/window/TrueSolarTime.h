#pragma once

#include <string>
#include <string_view>

// Local true (apparent) solar time of a place. Angles in radians, times in
// days; t is in Julian centuries of dynamical time from J2000.0.
namespace calendar_window
{

// Apparent minus mean solar time, as a fraction of a day.
double equationOfTime(double t);

// IAU 2006 mean obliquity of the ecliptic.
double obliquity(double t);

struct Equatorial {
    double rightAscension = 0; // in (−π, π]
    double declination = 0;
};

Equatorial eclipticToEquatorial(double longitude, double latitude, double obliquity);

// Arctangent of y / x in the quadrant of (x, y), in (−π, π].
double arcTan2(double y, double x);
double arcSin(double x);
// The angle brought into (−π, π].
double normalizeAngleSigned(double a);

// Hours of a "hh:mm:ss" text.
double parseClockText(std::string_view text);

// "hh:mm:ss" of the local true solar time at a universal-time day number
// (from JD 2451545.0) for a longitude negative east of Greenwich.
std::string trueSolarTimeText(double dayNumber, double longitude);

// Julian day of the date boxes' year (window numbering), month and day at a
// Beijing clock time in hours, less J2000.0 and the eight hours of Beijing.
double universalDayNumber(int year, int month, double day, double hours);

} // namespace calendar_window
