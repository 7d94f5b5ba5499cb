#pragma once

#include "SeriesTerm.h"

#include <string>
#include <vector>

// The first line of every written source names the program and the data that
// made it (madeBy: "<program> from <data>"); the second carries comment.

// Writes a C++ source that defines `SeriesTerms name[count]` from the series.
void writeSeriesSource(const std::string& path, const std::string& header, const std::string& name,
                       const std::vector<Series>& series, const std::string& madeBy,
                       const std::string& comment);

// Writes a C++ source that defines `const PackedTable name` for each blob.
void writePackedSource(const std::string& path, const std::string& header,
                       const std::vector<std::pair<std::string, std::string>>& blobs,
                       const std::string& madeBy, const std::string& comment);
