#include "updater/UpdaterTexts.h"

#include <climits>
#include <cstdio>

std::string formatFixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string sizeText(std::int64_t totalBytes)
{
    return formatFixed(static_cast<double>(totalBytes) / 1000.0, 2) + "KB";
}

std::string percentText(std::int64_t received, std::int64_t total)
{
    if (total <= 0)
        return {};
    const double share = static_cast<double>(received) / static_cast<double>(total) * 100.0;
    std::string text = "(";
    text += formatFixed(share, 1);
    text += "%)";
    return text;
}

std::string speedText(std::int64_t bytes, double seconds)
{
    const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0;
    return formatFixed(rate / 1000.0, 2) + "KB/S";
}

int progressShift(std::int64_t total)
{
    int shift = 0;
    while ((total >> shift) > INT_MAX)
        ++shift;
    return shift;
}
