#include "VsopReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace
{

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(" \r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

} // namespace

std::array<Series, 6> readVsopLongitude(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::array<Series, 6> out;
    std::string line;
    int block = -1;
    while (std::getline(in, line)) {
        if (line.find("VSOP87") != std::string::npos) {
            const bool longitude = line.find("VARIABLE 1") != std::string::npos;
            const auto p = line.find("*T**");
            block = longitude && p != std::string::npos ? line[p + 4] - '0' : -1;
            continue;
        }
        if (block < 0 || line.size() < 131)
            continue;
        SeriesTerm term;
        for (auto [from, len] : {std::pair{79, 18}, std::pair{97, 14}, std::pair{111, 20}}) {
            const std::string text = trimmed(line.substr(from, len));
            term.texts.push_back(text);
            term.values.push_back(std::stod(text));
        }
        out[block].push_back(term);
    }
    return out;
}

std::array<Series, 6> earthSeriesFrom(const std::array<Series, 6>& full)
{
    constexpr std::size_t kCounts[6] = {186, 114, 60, 8, 4, 4};
    std::array<Series, 6> out;
    for (int k = 0; k < 6; ++k) {
        Series s = full[k];
        std::stable_sort(s.begin(), s.end(), [](const SeriesTerm& a, const SeriesTerm& b) {
            return std::fabs(a.values[0]) > std::fabs(b.values[0]);
        });
        s.resize(std::min(s.size(), kCounts[k]));
        for (auto& term : s) {
            const double a = std::round(term.values[0] * 1e10);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.0f", a);
            term.values[0] = a;
            term.texts[0] = buf;
        }
        out[k] = s;
    }
    return out;
}
