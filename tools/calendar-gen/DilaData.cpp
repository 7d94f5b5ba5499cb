#include "DilaData.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::vector<std::string> fields(const std::string &line)
{
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t'))
        out.push_back(cell);
    if (!line.empty() && line.back() == '\t')
        out.emplace_back();
    return out;
}

long number(const std::string &s) { return s.empty() ? 0 : std::stol(s); }

std::ifstream openOrThrow(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return in;
}

} // namespace

std::vector<DilaMonth> readDilaMonths(const std::string &path)
{
    std::ifstream in = openOrThrow(path);
    std::vector<DilaMonth> out;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const auto f = fields(line);
        if (f.size() < 10)
            continue;
        DilaMonth m;
        m.eraId = static_cast<int>(number(f[0]));
        m.year = static_cast<int>(number(f[1]));
        m.month = static_cast<int>(number(f[2]));
        m.leap = static_cast<int>(number(f[3]));
        m.name = f[4];
        m.firstJd = number(f[6]);
        m.days = static_cast<int>(number(f[7]));
        m.startFrom = static_cast<int>(number(f[8]));
        m.standard = f[9] == "S";
        out.push_back(m);
    }
    return out;
}

std::vector<DilaEra> readDilaEras(const std::string &path)
{
    std::ifstream in = openOrThrow(path);
    std::vector<DilaEra> out;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        auto f = fields(line);
        f.resize(17);
        DilaEra e;
        e.id = static_cast<int>(number(f[0]));
        e.dynasty = f[2];
        e.ruler = f[4];
        e.era = f[5];
        e.firstJd = number(f[7]);
        e.lastJd = number(f[9]);
        e.firstYear = static_cast<int>(number(f[11]));
        e.lastYear = static_cast<int>(number(f[12]));
        e.pFirstJd = number(f[14]);
        e.pLastJd = number(f[15]);
        out.push_back(e);
    }
    return out;
}
