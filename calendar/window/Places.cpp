#include "calendar/window/Places.h"

#include <cmath>
#include <cstdio>

namespace calendar_window
{

namespace
{

constexpr std::string_view kCodeDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr double kPlacePi = 3.14159265359;

} // namespace

std::vector<std::string> areaItems(std::string_view placeList)
{
    std::vector<std::string> items;
    std::size_t from = 0;
    while (from <= placeList.size()) {
        const std::size_t blank = std::min(placeList.find(' ', from), placeList.size());
        items.emplace_back(placeList.substr(from, blank - from));
        from = blank + 1;
    }
    return items;
}

std::string placeName(std::string_view item)
{
    return item.size() > 4 ? std::string(item.substr(4)) : std::string();
}

int placeCodeValue(char c)
{
    const std::size_t i = kCodeDigits.find(c);
    return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

PlaceCoordinates placeCoordinates(std::string_view code)
{
    auto value = [code](std::size_t i) {
        return i < code.size() ? std::max(placeCodeValue(code[i]), 0) : 0;
    };
    const double a = value(0), b = value(1), c = value(2), e = value(3);
    return {-(c + e / 60 + 73) / 180 * kPlacePi, (a + b / 60) / 180 * kPlacePi};
}

std::string angleText(double a)
{
    std::string sign = "+";
    if (a < -1e-7) {
        sign = "-";
        a = -a;
    }
    const double g = a * 57.29577951307855;
    long long d = static_cast<long long>(std::floor(g));
    long long m = static_cast<long long>(std::floor((g - static_cast<double>(d)) * 60 + 0.5));
    if (m >= 60) {
        d += 1;
        m -= 60;
    }
    // Appending (rather than text + string) keeps g++ 12 from a false
    // -Wrestrict warning.
    std::string degrees = " ";
    degrees += std::to_string(d);
    std::string minutes = "0";
    minutes += std::to_string(m);
    return sign + degrees.substr(degrees.size() >= 3 ? degrees.size() - 3 : 0) + "°" +
           minutes.substr(minutes.size() - 2) + "'";
}

BandState& bandState()
{
    static BandState state;
    return state;
}

} // namespace calendar_window
