#pragma once

#include <cstdint>
#include <string>

// `value` with exactly `decimals` decimals, rounded, without digit grouping.
std::string formatFixed(double value, int decimals);

// The file size label: bytes / 1000 with two decimals and "KB" ("2048.00KB").
std::string sizeText(std::int64_t totalBytes);

// "(50.0%)" for the share received; empty while the total is not known (<= 0).
std::string percentText(std::int64_t received, std::int64_t total);

// The speed label: bytes per second / 1000 with two decimals and "KB/S"; `seconds` > 0.
std::string speedText(std::int64_t bytes, double seconds);

// The right shift that brings `total` into the int range of a progress bar (0 for most files).
int progressShift(std::int64_t total);
