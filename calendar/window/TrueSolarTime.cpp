#include "calendar/window/TrueSolarTime.h"

#include "calendar/AstronomicalCore.h"

#include <cmath>
#include <string>

namespace calendar_window
{

using namespace zongpu::calendar;

double obliquity(double t)
{
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t;
    return (84381.406 - 46.836769 * t - 0.0001831 * t2 + 0.0020034 * t3 - 0.000000576 * t4 -
            0.0000000434 * t5) /
           arcsecondsPerRadian();
}

double arcTan2(double y, double x)
{
    return std::atan2(y, x);
}

double arcSin(double x)
{
    return std::atan(x / std::sqrt(1 - x * x));
}

double normalizeAngleSigned(double a)
{
    const double r = std::fmod(a, kTwoPi);
    if (r + kPi <= 1e-7)
        return r + kTwoPi;
    if (r - kPi > 1e-7)
        return r - kTwoPi;
    return r;
}

Equatorial eclipticToEquatorial(double l, double b, double e)
{
    return {arcTan2(std::sin(l) * std::cos(e) - std::tan(b) * std::sin(e), std::cos(l)),
            arcSin(std::cos(e) * std::sin(b) + std::sin(e) * std::cos(b) * std::sin(l))};
}

double equationOfTime(double t)
{
    const double rho = arcsecondsPerRadian();
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t;
    const double meanLongitude =
        (1753470142 + 628331965331.8 * t + 5296.74 * t2 + 0.432 * t3 - 0.1124 * t4 - 0.00009 * t5) /
            1000000000 +
        kPi - 20.5 / rho;
    const double node = 2.1824 - 33.75705 * t;
    const double dPsi = -17.2 * std::sin(node) / rho;
    const double dEps = 9.2 * std::cos(node) / rho;
    const double eps = obliquity(t) + dEps;
    const double lambda = earthLongitude(t, 50) + kPi + sunAberration(t) + dPsi;
    const double beta =
        -(2796 * std::cos(3.1987 + 8433.46616 * t) + 1016 * std::cos(5.4225 + 550.75532 * t) +
          804 * std::cos(3.88 + 522.3694 * t)) /
        1000000000;
    double alpha = eclipticToEquatorial(lambda, beta, eps).rightAscension;
    alpha -= dPsi * std::cos(eps);
    return normalizeAngleSigned(meanLongitude - alpha) / twoPi();
}

double parseClockText(std::string_view text)
{
    double parts[3] = {0, 0, 0};
    std::size_t from = 0;
    for (double& p : parts) {
        const std::size_t colon = std::min(text.find(':', from), text.size());
        if (from < text.size())
            p = std::atof(std::string(text.substr(from, colon - from)).c_str());
        from = colon + 1;
    }
    return parts[0] + parts[1] / 60 + parts[2] / 3600;
}

std::string trueSolarTimeText(double d, double longitude)
{
    const double t = (d + deltaTDays(d)) / 36525;
    return timeOfDayText(d + equationOfTime(t) - longitude / 6.283185307179586);
}

double universalDayNumber(int year, int month, double day, double hours)
{
    const int astronomical = year < 0 ? year + 1 : year;
    return julianDay(astronomical, month, day + hours / 24) - 2451545.3333333335;
}

} // namespace calendar_window
