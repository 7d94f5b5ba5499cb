#pragma once

#include "SeriesTerm.h"

#include <string>
#include <vector>

// The first rows of a series as the calendar's documentation prints them.
struct PrintedRows {
    int series = 0;
    std::vector<std::vector<std::string>> rows;
};

// The printed first rows of earthSeries and moonSeries.
const std::vector<PrintedRows>& printedEarthRows();
const std::vector<PrintedRows>& printedMoonRows();

// True when `value` written with as many decimals as `printed` has equals it.
bool matchesPrinted(double value, const std::string& printed);

// Checks the rows; prints every mismatch and returns their count.
int checkPrinted(const std::vector<Series>& series, const std::vector<PrintedRows>& printed,
                 const char* name);
