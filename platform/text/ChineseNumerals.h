#pragma once

#include <string>

namespace text {

// A whole number written in ordinary Chinese numerals, as the run-time library
// has always written it: 0 is 零, 10 to 19 keep their leading 一 (一十, 一十一),
// inner zeros read 零 (一百零一), and 万 / 亿 group larger numbers. A negative
// number starts with 负.
std::string chineseNumerals(long long n);

} // namespace text
