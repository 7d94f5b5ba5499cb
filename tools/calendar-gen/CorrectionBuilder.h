#pragma once

#include "DilaData.h"

#include <string>
#include <vector>

// Correction texts of the low-precision new moons (from 619-01-07) and solar
// terms (from 1645-09-14); counts and notes are printed as they are built.
std::string newMoonCorrectionText(const std::vector<DilaMonth>& months,
                                  const std::vector<DilaEra>& eras);
std::string solarTermCorrectionText();

// Prints the counts of "0", "1", "2" and the first non-zero positions.
void printCorrectionSummary(const char* name, const std::string& text);
