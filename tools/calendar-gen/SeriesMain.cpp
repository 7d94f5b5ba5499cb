// Builds the calendar's constant tables from the public source data.
//   calendar-gen-series <data folder> <output folder> [<test data folder>]
#include "ElpExpansion.h"
#include "PrintedRows.h"
#include "SourceWriter.h"
#include "VsopReader.h"

#include <cstdio>
#include <exception>
#include <string>

namespace
{

int runSeries(const std::string& data, const std::string& out, const std::string& testData)
{
    const auto full = readVsopLongitude(data + "/vsop87/VSOP87D.ear");
    auto earth = earthSeriesFrom(full);
    // The first L1 amplitude is 62833196674749.1 in units of 1e-10 rad; the
    // calendar's table carries it as 62833196674750.
    std::printf("L1 row 1 from the source: %s, written as 62833196674750\n",
                earth[1][0].texts[0].c_str());
    earth[1][0].values[0] = 62833196674750.0;
    earth[1][0].texts[0] = "62833196674750";
    const std::vector<Series> earthList(earth.begin(), earth.end());
    int bad = checkPrinted(earthList, printedEarthRows(), "L");

    const auto moon = moonSeriesFrom(data + "/elpmpp02");
    const std::vector<Series> moonList(moon.begin(), moon.end());
    bad += checkPrinted(moonList, printedMoonRows(), "M");
    std::printf("printed rows: %d mismatches\n", bad);
    if (bad)
        return 1;
    writeSeriesSource(
        out + "/EarthSeriesData.cpp", "calendar/EarthSeries.h", "earthSeries", earthList,
        "calendar-gen-series from vsop87/VSOP87D.ear",
        "VSOP87 (version D) Earth longitude L0-L5, P. Bretagnon, G. Francou, A&A 202, 309 (1988).");
    writeSeriesSource(
        out + "/MoonSeriesData.cpp", "calendar/MoonSeries.h", "moonSeries", moonList,
        "calendar-gen-series from elpmpp02/ELP_MAIN.S1-S3 and ELP_PERT.S1-S3",
        "ELP/MPP02 lunar longitude (DE405 fit), J. Chapront, G. Francou, A&A 404, 735 (2003).");
    if (!testData.empty()) {
        const std::vector<Series> fullList(full.begin(), full.end());
        writeSeriesSource(testData + "/Vsop87dEarthLongitude.cpp",
                          "calendar/Vsop87dEarthLongitude.h", "vsop87dEarthLongitude", fullList,
                          "calendar-gen-series from vsop87/VSOP87D.ear",
                          "VSOP87D Earth longitude, every term, A in radians.");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 3)
            return runSeries(argv[1], argv[2], argc > 3 ? argv[3] : "");
        std::fprintf(
            stderr,
            "usage: calendar-gen-series <data folder> <output folder> [<test data folder>]\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "calendar-gen: %s\n", e.what());
        return 1;
    }
}
