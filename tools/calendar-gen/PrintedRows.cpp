#include "PrintedRows.h"

#include <cmath>
#include <cstdio>

const std::vector<PrintedRows>& printedEarthRows()
{
    static const std::vector<PrintedRows> rows = {
        {0,
         {{"17534704567", "0", "0"},
          {"334165646", "4.669256804", "6283.075849991"},
          {"3489428", "4.6261024", "12566.1517"}}},
        {1,
         {{"62833196674750", "0", "0"},
          {"20605886", "2.67823456", "6283.07584999"},
          {"430343", "2.635127", "12566.1517"}}},
        {2, {{"5291887", "0", "0"}, {"871984", "1.072097", "6283.07585"}}},
        {3, {{"28923", "5.84384", "6283.07585"}, {"3496", "0", "0"}}},
        {4, {{"11408", "3.14159", "0"}, {"772", "4.134", "6283.076"}}},
        {5, {{"88", "3.14", "0"}, {"17", "2.77", "6283.08"}, {"5", "2.01", "155.42"}}},
    };
    return rows;
}

const std::vector<PrintedRows>& printedMoonRows()
{
    static const std::vector<PrintedRows> rows = {
        {0,
         {{"22639.586", "0.78475822", "8328.691424623", "1.5229241", "25.0719", "-0.123598"},
          {"4586.438", "0.1873974", "7214.06286536", "-2.184756", "-18.86", "0.0828"},
          {"2369.914", "2.542952", "15542.75428998", "-0.661832", "6.212", "-0.0408"}}},
        {1, {{"1.6768", "4.66926", "628.301955", "-0.0266", "0.1", "-0.005"}}},
        {2, {{"0.00487", "4.6693", "628.30196", "-0.027", "0", "-0.01"}}},
        {3,
         {{"0.000012", "1.041", "-2.3012", "1.52", "25", "-0.1"},
          {"0.0000017", "0.31", "-0.711", "0", "0", "0"}}},
    };
    return rows;
}

bool matchesPrinted(double value, const std::string& printed)
{
    const auto dot = printed.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(printed.size() - dot - 1);
    const double scale = std::pow(10.0, decimals);
    const double ours = std::round(value * scale);
    const double theirs = std::round(std::stod(printed) * scale);
    return ours == theirs || (ours == 0 && theirs == 0);
}

int checkPrinted(const std::vector<Series>& series, const std::vector<PrintedRows>& printed,
                 const char* name)
{
    int mismatches = 0;
    for (const PrintedRows& p : printed) {
        for (std::size_t r = 0; r < p.rows.size(); ++r) {
            const SeriesTerm& term = series[p.series][r];
            for (std::size_t i = 0; i < p.rows[r].size(); ++i) {
                if (matchesPrinted(term.values[i], p.rows[r][i]))
                    continue;
                ++mismatches;
                std::printf("%s%d row %zu number %zu: ours %.12g, printed %s\n", name, p.series,
                            r + 1, i + 1, term.values[i], p.rows[r][i].c_str());
            }
        }
    }
    return mismatches;
}
