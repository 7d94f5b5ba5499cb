#pragma once

#include "SeriesTerm.h"

#include <string>
#include <vector>

// Writes a C++ source that defines `SeriesTerms name[count]` from the series.
void writeSeriesSource(const std::string& path, const std::string& header, const std::string& name,
                       const std::vector<Series>& series, const std::string& comment);

// Writes a C++ source that defines `const PackedTable name` for each blob.
void writePackedSource(const std::string& path, const std::string& header,
                       const std::vector<std::pair<std::string, std::string>>& blobs,
                       const std::string& comment);
