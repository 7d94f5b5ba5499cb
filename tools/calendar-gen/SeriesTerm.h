#pragma once

#include <string>
#include <vector>

// One term of a generated series: the numbers as written into the table.
struct SeriesTerm {
    std::vector<double> values;
    std::vector<std::string> texts; // as written; empty: written from values
};

using Series = std::vector<SeriesTerm>;
