#include "ElpExpansion.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace
{

constexpr double kRad = 206264.80624709636; // arcseconds per radian
constexpr double kPi = 3.141592653589793;

// A polynomial in t of degree four, in arcseconds.
using Poly = std::array<double, 5>;

double dms(int d, int m, double s)
{
    return d * 3600.0 + m * 60.0 + s;
}

struct Arguments {
    std::array<Poly, 4> delaunay;  // D, F, l, l'
    std::array<Poly, 9> planetary; // Me, V, T, Ma, J, S, U, N, ζ
};

// Corrections of the DE405 fit (arcseconds, per century, per century²).
constexpr double kDw1_0 = -0.07008, kDw2_0 = 0.20794, kDw3_0 = -0.07215;
constexpr double kDw1_1 = -0.35106, kDw2_1 = 0.08017, kDw3_1 = -0.04317;
constexpr double kDw1_2 = -0.03743, kDgam = 0.00085, kDe = -0.00006;
constexpr double kDeart_0 = -0.00033, kDeart_1 = 0.00732, kDperi = -0.00749, kDep = 0.00224;
constexpr double kAm = 0.074801329, kAlpha = 0.002571881;

Arguments buildArguments()
{
    const double nu = (1732559343.73604 + kDw1_1) / kRad; // rad/cy
    const double xa = 2 * kAlpha / 3;
    // Derivatives of the perigee and node motions (table of the notes).
    const double bp[5][2] = {{0.311079095, -0.103837907},
                             {-0.004482398, 0.000668287},
                             {-0.001102485, -0.001298072},
                             {0.001056062, -0.000178028},
                             {0.000050928, -0.000037342}};
    Poly w1{dms(218, 18, 59.95571) + kDw1_0, 1732559343.73604 + kDw1_1, -6.8084 + kDw1_2,
            0.006604 - 0.00018865, -0.00003169 - 0.00001024};
    Poly w2{dms(83, 21, 11.67475) + kDw2_0, 14643420.3171 + kDw2_1, -38.2631 + 0.00470602,
            -0.045047 - 0.00025213, 0.00021301};
    Poly w3{dms(125, 2, 40.39816) + kDw3_0, -6967919.5383 + kDw3_1, 6.3590 - 0.00261070,
            0.007625 - 0.00010712, -0.00003586};
    const Poly t{dms(100, 27, 59.13885) + kDeart_0, 129597742.2930 + kDeart_1, -0.0202, 0.000009,
                 0.00000015};
    const Poly peri{dms(102, 56, 14.45766) + kDperi, 1161.24342, 0.529265, -0.00011814,
                    0.000011379};
    for (int i = 0; i < 2; ++i) {
        Poly& w = i == 0 ? w2 : w3;
        const double x = w[1] / (1732559343.73604 + kDw1_1);
        const double y = kAm * bp[0][i] + xa * bp[4][i];
        const double c = (x - y) * kDw1_1 + y / kAm * kDeart_1 +
                         nu * (bp[1][i] * kDgam + bp[2][i] * kDe + bp[3][i] * kDep);
        w[1] += c;
    }
    Arguments a;
    for (int k = 0; k < 5; ++k) {
        a.delaunay[0][k] = w1[k] - t[k];
        a.delaunay[1][k] = w1[k] - w3[k];
        a.delaunay[2][k] = w1[k] - w2[k];
        a.delaunay[3][k] = t[k] - peri[k];
    }
    a.delaunay[0][0] += 180 * 3600.0;
    const double planets[8][2] = {
        {dms(252, 15, 3.216919), 538101628.68888}, {dms(181, 58, 44.758419), 210664136.45777},
        {dms(100, 27, 59.13885), 129597742.2930},  {dms(355, 26, 3.642778), 68905077.65936},
        {dms(34, 21, 5.379392), 10925660.57335},   {dms(50, 4, 38.902495), 4399609.33632},
        {dms(314, 3, 4.354234), 1542482.57845},    {dms(304, 20, 56.808371), 786547.89700},
    };
    for (int i = 0; i < 8; ++i)
        a.planetary[i] = {planets[i][0], planets[i][1], 0, 0, 0};
    a.planetary[8] = w1;
    a.planetary[8][1] += 5029.0966 - 0.29965;
    return a;
}

// Phase polynomial (radians) of integer multipliers of the arguments.
Poly phaseOf(const Arguments& a, const int* mult, int count)
{
    Poly p{};
    for (int i = 0; i < count; ++i) {
        const Poly& arg = i < 4 ? a.delaunay[i] : a.planetary[i - 4];
        for (int k = 0; k < 5; ++k)
            p[k] += mult[i] * arg[k];
    }
    for (double& v : p)
        v /= kRad;
    return p;
}

// A cos(B + …) from amplitude, sine and cosine parts of a phase.
SeriesTerm termOf(double s, double c, const Poly& phase)
{
    const double amplitude = std::hypot(s, c);
    double b = std::fmod(phase[0] - std::atan2(s, c), 2 * kPi);
    if (b < 0)
        b += 2 * kPi;
    SeriesTerm term;
    term.values = {amplitude, b, phase[1], phase[2] * 1e4, phase[3] * 1e8, phase[4] * 1e8};
    return term;
}

std::ifstream openOrThrow(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return in;
}

void readMain(const std::string& path, const Arguments& a, Series& out)
{
    std::ifstream in = openOrThrow(path);
    std::string line;
    std::getline(in, line);
    const double nu = (1732559343.73604 + kDw1_1) / kRad;
    const double delnu = (0.55604 + kDw1_1) / kRad / nu;
    const double dele = (0.01789 + kDe) / kRad;
    const double delg = (-0.08066 + kDgam) / kRad;
    const double delnp = (-0.0642 + kDeart_1) / kRad / nu;
    const double delep = (-0.12879 + kDep) / kRad;
    while (std::getline(in, line)) {
        if (line.size() < 99)
            continue;
        int mult[4];
        for (int i = 0; i < 4; ++i)
            mult[i] = std::stoi(line.substr(i * 3, 3));
        const double amp = std::stod(line.substr(14, 13));
        double b[6];
        for (int j = 0; j < 6; ++j)
            b[j] = std::stod(line.substr(27 + 12 * j, 12));
        const double tgv = b[0] + 2 * kAlpha / (3 * kAm) * b[4];
        const double corrected =
            amp + tgv * (delnp - kAm * delnu) + b[1] * delg + b[2] * dele + b[3] * delep;
        // A sin φ is A cos(φ − π/2).
        out.push_back(termOf(corrected, 0, phaseOf(a, mult, 4)));
    }
}

double fortranReal(std::string text)
{
    for (char& ch : text)
        if (ch == 'D')
            ch = 'E';
    return std::stod(text);
}

void readPerturbations(const std::string& path, const Arguments& a, std::array<Series, 4>& out)
{
    std::ifstream in = openOrThrow(path);
    std::string line;
    int power = -1;
    while (std::getline(in, line)) {
        if (line.rfind("PERTURBATIONS", 0) == 0) {
            power =
                std::stoi(line.substr(line.find_last_of(' ', line.find_last_not_of(" \r")) + 1));
            continue;
        }
        if (power < 0 || power > 3 || line.size() < 84)
            continue;
        const double s = fortranReal(line.substr(5, 20));
        const double c = fortranReal(line.substr(25, 20));
        int mult[13];
        for (int i = 0; i < 13; ++i)
            mult[i] = std::stoi(line.substr(45 + 3 * i, 3));
        out[power].push_back(termOf(s, c, phaseOf(a, mult, 13)));
    }
}

} // namespace

std::array<Series, 4> moonSeriesFrom(const std::string& folder)
{
    const Arguments a = buildArguments();
    std::array<Series, 4> out;
    readMain(folder + "/ELP_MAIN.S1", a, out[0]);
    readPerturbations(folder + "/ELP_PERT.S1", a, out);
    constexpr std::size_t kCounts[4] = {442, 149, 34, 2};
    for (int k = 0; k < 4; ++k) {
        std::stable_sort(
            out[k].begin(), out[k].end(),
            [](const SeriesTerm& x, const SeriesTerm& y) { return x.values[0] > y.values[0]; });
        out[k].resize(std::min(out[k].size(), kCounts[k]));
    }
    return out;
}
