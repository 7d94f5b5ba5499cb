#include "EraBuilder.h"

#include "calendar/AstronomicalCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

using namespace zongpu::calendar;

namespace
{

struct EraRecord {
    long firstYear = 0;
    long years = 0;
    long offset = 0;
    std::string dynasty, ruler, personal, era;
    long order = 0;
};

std::vector<std::vector<std::string>> readTsv(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream s(line);
        while (std::getline(s, cell, '\t'))
            cells.push_back(cell);
        cells.resize(7);
        rows.push_back(cells);
    }
    return rows;
}

// Converts traditional to simplified characters with the OpenCC tool.
std::string toSimplified(const std::string& text)
{
    const std::string in = "/tmp/calendar-gen-t.txt", out = "/tmp/calendar-gen-s.txt";
    std::ofstream(in, std::ios::binary) << text;
    const std::string command = "opencc -c t2s.json -i " + in + " -o " + out;
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("opencc failed");
    std::ifstream result(out, std::ios::binary);
    std::stringstream buffer;
    buffer << result.rdbuf();
    std::remove(in.c_str());
    std::remove(out.c_str());
    return buffer.str();
}

// Year of the 正月 that opens era year `year` of an era.
long yearOfFirstMonth(const DilaEra& e, const std::vector<const DilaMonth*>& rows)
{
    const DilaMonth* first = nullptr;
    for (const DilaMonth* m : rows) {
        if (m->year != e.firstYear)
            continue;
        if (m->name == "正" && m->leap == 0) {
            // A year that opens in November or December (the calendars of
            // 9–23 and 689–700) counts as the next year.
            const DateParts d = dateOfJulianDay(m->monthStart());
            return std::lround(d.year) + (d.month >= 11 ? 1 : 0);
        }
        if (first == nullptr || m->firstJd < first->firstJd)
            first = m;
    }
    if (first == nullptr)
        return std::lround(dateOfJulianDay(e.firstJd).year);
    double estimate = first->monthStart();
    const int month = first->month;
    if (first->firstJd < 1683431 && month >= 10)
        estimate += (13 - month) * 29.53; // the year began at the tenth month
    else if (month >= 1)
        estimate -= (month - 1) * 29.53;
    return std::lround(dateOfJulianDay(estimate).year);
}

std::string joinRecords(const std::vector<EraRecord>& records)
{
    std::string text;
    for (const EraRecord& r : records) {
        if (!text.empty())
            text += ",";
        text += std::to_string(r.firstYear) + "," + std::to_string(r.years) + "," +
                std::to_string(r.offset) + "," + r.dynasty + "," + r.ruler + "," + r.personal +
                "," + r.era;
    }
    return text;
}

} // namespace

std::string eraTableText(const std::vector<DilaEra>& eras, const std::vector<DilaMonth>& months,
                         const std::string&)
{
    const std::string here = CALENDAR_GEN_DIR;
    std::map<std::string, std::string> personal;
    for (const auto& row : readTsv(here + "/personal-names.tsv"))
        personal[row[0] + "\t" + row[1]] = row[2];
    std::map<int, std::vector<const DilaMonth*>> rowsOfEra;
    for (const DilaMonth& m : months)
        if (m.standard)
            rowsOfEra[m.eraId].push_back(&m);

    std::vector<EraRecord> records;
    long order = 0;
    for (const auto& row : readTsv(here + "/early-reigns.tsv"))
        records.push_back({std::stol(row[0]), std::stol(row[1]), std::stol(row[2]), row[3], row[4],
                           row[5], row[6], order++});
    int skipped = 0, named = 0;
    std::string traditional;
    std::vector<EraRecord> dila;
    for (const DilaEra& e : eras) {
        if (e.dynasty == "民國")
            continue;
        if (e.firstJd == 0) {
            ++skipped;
            std::printf("  era %d %s %s %s: no standard months, left out\n", e.id,
                        e.dynasty.c_str(), e.ruler.c_str(), e.era.c_str());
            continue;
        }
        EraRecord r;
        r.firstYear = yearOfFirstMonth(e, rowsOfEra[e.id]);
        r.years = e.lastYear - e.firstYear + 1;
        r.offset = e.firstYear - 1;
        r.dynasty = e.dynasty;
        r.ruler = e.ruler;
        r.era = e.era == "（無年號）" ? "" : e.era;
        const auto p = personal.find(e.dynasty + "\t" + e.ruler);
        if (p != personal.end()) {
            r.personal = p->second;
            ++named;
        }
        r.order = order++;
        dila.push_back(r);
    }
    // One conversion for every DILA name; the fields hold no commas or tabs.
    std::string names;
    for (const EraRecord& r : dila)
        names += r.dynasty + "\t" + r.ruler + "\t" + r.era + "\n";
    std::istringstream converted(toSimplified(names));
    for (EraRecord& r : dila) {
        std::string line;
        std::getline(converted, line);
        std::istringstream cells(line);
        std::getline(cells, r.dynasty, '\t');
        std::getline(cells, r.ruler, '\t');
        std::getline(cells, r.era, '\t');
        records.push_back(r);
    }
    std::stable_sort(records.begin(), records.end(), [](const EraRecord& a, const EraRecord& b) {
        return a.firstYear != b.firstYear ? a.firstYear < b.firstYear : a.order < b.order;
    });
    records.push_back({1912, 37, 0, "近、现代", "中华民国", "", "民国", order++});
    records.push_back({1949, 9999, 1948, "当代", "中国", "", "公历纪元", order++});
    int emptyPersonal = 0;
    for (const EraRecord& r : records)
        emptyPersonal += r.personal.empty() ? 1 : 0;
    std::printf("era table: %zu records (documented 529), %d DILA eras left out, %d DILA eras with "
                "a personal name, "
                "%d records without one (documented 21)\n",
                records.size(), skipped, named, emptyPersonal);
    return joinRecords(records);
}
