#pragma once

#include "DilaData.h"

#include <string>
#include <vector>

// The era table text: comma-separated records of seven items in
// chronological order, the early reigns and the DILA eras from 221 BC,
// names in simplified characters, then the records of 1912 and 1949.
std::string eraTableText(const std::vector<DilaEra>& eras, const std::vector<DilaMonth>& months,
                         const std::string& dataFolder);
