#include "platform/text/ChineseNumerals.h"

namespace text {

namespace {

const char* const kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
const char* const kUnits[] = {"", "十", "百", "千"};

// 1..9999 as a group; `leadingZero` writes 零 before a group that does not fill
// its thousands (used for every group after the first non-empty one).
std::string groupText(int n, bool leadingZero)
{
    std::string out;
    bool pendingZero = leadingZero && n < 1000;
    for (int pos = 3; pos >= 0; --pos) {
        int div = 1;
        for (int k = 0; k < pos; ++k)
            div *= 10;
        const int d = (n / div) % 10;
        if (d == 0) {
            if (!out.empty())
                pendingZero = true;
            continue;
        }
        if (pendingZero)
            out += kDigits[0];
        pendingZero = false;
        out += kDigits[d];
        out += kUnits[pos];
    }
    return out;
}

} // namespace

std::string chineseNumerals(long long n)
{
    if (n == 0)
        return kDigits[0];
    std::string sign;
    unsigned long long v;
    if (n < 0) {
        sign = "负";
        v = 0ULL - static_cast<unsigned long long>(n);
    } else {
        v = static_cast<unsigned long long>(n);
    }
    // Groups of four digits: units, 万, 亿, 万亿 (亿亿 for the largest values).
    const char* const groupNames[] = {"", "万", "亿", "万亿", "亿亿"};
    int groups[5] = {};
    int count = 0;
    while (v > 0 && count < 5) {
        groups[count++] = int(v % 10000);
        v /= 10000;
    }
    std::string out;
    bool started = false;
    bool zeroGap = false;
    for (int g = count - 1; g >= 0; --g) {
        if (groups[g] == 0) {
            if (started)
                zeroGap = true;
            continue;
        }
        std::string part = groupText(groups[g], started);
        if (zeroGap && part.rfind(kDigits[0], 0) != 0)
            part = std::string(kDigits[0]) + part;
        zeroGap = false;
        out += part;
        out += groupNames[g];
        started = true;
    }
    return sign + out;
}

} // namespace text
