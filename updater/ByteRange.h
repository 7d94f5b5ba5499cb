#pragma once

#include <cstdint>
#include <vector>

// A run of bytes of the file: `length` bytes from offset `first`.
struct ByteRange {
    std::int64_t first = 0;
    std::int64_t length = 0;
    std::int64_t last() const { return first + length - 1; }
    bool operator==(const ByteRange&) const = default;
};

// Splits `total` bytes (> 0) into at most `connections` consecutive ranges of at least
// `minLength` bytes each (one range when the file is smaller); the ranges cover the file
// exactly, in order.
std::vector<ByteRange> splitIntoRanges(std::int64_t total, int connections, std::int64_t minLength);
