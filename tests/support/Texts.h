#pragma once

// Test texts of a wanted length.

#include <string>

namespace testsupport
{

// `s` written `n` times.
inline std::string repeated(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace testsupport
