#include "updater/ByteRange.h"

#include <algorithm>

std::vector<ByteRange> splitIntoRanges(std::int64_t total, int connections, std::int64_t minLength)
{
    std::vector<ByteRange> ranges;
    if (total <= 0)
        return ranges;
    const std::int64_t bySize =
        std::max<std::int64_t>(1, total / std::max<std::int64_t>(1, minLength));
    const std::int64_t count = std::clamp<std::int64_t>(bySize, 1, std::max(1, connections));
    const std::int64_t base = total / count;
    std::int64_t first = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t length = i + 1 == count ? total - first : base;
        ranges.push_back({first, length});
        first += length;
    }
    return ranges;
}
