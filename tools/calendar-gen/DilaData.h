#pragma once

#include <string>
#include <vector>

// One month row of the DILA export.
struct DilaMonth {
    int eraId = 0;
    int year = 0;  // era-year ordinal
    int month = 0; // 1–12; −1, −2 in the 689–700 calendar
    int leap = 0;
    std::string name;
    long firstJd = 0; // first day of the row
    int days = 0;
    int startFrom = 1;
    bool standard = true;

    long monthStart() const { return firstJd - startFrom + 1; }
};

// One era row of the DILA export.
struct DilaEra {
    int id = 0;
    std::string dynasty;
    std::string ruler;
    std::string era;
    long firstJd = 0, lastJd = 0; // from the standard rows; 0 when none
    int firstYear = 0, lastYear = 0;
    long pFirstJd = 0, pLastJd = 0;
};

std::vector<DilaMonth> readDilaMonths(const std::string& path);
std::vector<DilaEra> readDilaEras(const std::string& path);
