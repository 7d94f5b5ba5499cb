#include "platform/image/JpegParts.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace image
{

bool nextSegment(const ByteView& b, std::int64_t* i, Segment* segment)
{
    std::int64_t at = *i;
    if (b.at(at) != 0xFF)
        return false;
    while (b.at(at + 1) == 0xFF)
        ++at;
    if (at + 2 > b.size)
        return false;
    const unsigned marker = b.at(at + 1);
    segment->marker = marker;
    segment->at = at;
    if (marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        segment->body = segment->end = at + 2;
    } else {
        const std::int64_t length = b.be16(at + 2);
        if (length < 2 || at + 2 + length > b.size)
            return false;
        segment->body = at + 4;
        segment->end = at + 2 + length;
    }
    *i = segment->end;
    return true;
}

bool isFrameMarker(unsigned marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::int64_t Frame::blocksWide(const FrameComponent& c) const
{
    return mcusWide() * c.h;
}

std::int64_t Frame::blocksHigh(const FrameComponent& c) const
{
    return mcusHigh() * c.v;
}

bool readFrame(const ByteView& b, const Segment& segment, Frame* frame)
{
    const std::int64_t at = segment.body;
    const unsigned count = b.at(at + 5);
    if (count < 1 || count > 4 || segment.end - at != 6 + 3 * std::int64_t(count))
        return false;
    Frame f;
    f.marker = segment.marker;
    f.precision = int(b.at(at));
    f.height = int(b.be16(at + 1));
    f.width = int(b.be16(at + 3));
    if (f.width < 1 || f.height < 1)
        return false;
    for (unsigned c = 0; c < count; ++c) {
        FrameComponent component;
        component.id = b.at(at + 6 + 3 * c);
        component.h = int(b.at(at + 7 + 3 * c) >> 4);
        component.v = int(b.at(at + 7 + 3 * c) & 15);
        component.quant = int(b.at(at + 8 + 3 * c));
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4 ||
            component.quant > 3)
            return false;
        for (const FrameComponent& other : f.components)
            if (other.id == component.id)
                return false;
        f.hMax = std::max(f.hMax, component.h);
        f.vMax = std::max(f.vMax, component.v);
        f.components.push_back(component);
    }
    *frame = std::move(f);
    return true;
}

namespace
{

// Builds a table from its DHT counts and symbols; false for one that is not
// a prefix code or uses a code of all ones.
bool buildHuffman(const unsigned char* counts, const unsigned char* symbols, Huffman* table)
{
    Huffman t;
    int code = 0, k = 0;
    for (int length = 1; length <= 16; ++length) {
        const int n = counts[length - 1];
        if (k + n > 256)
            return false;
        t.offset[std::size_t(length)] = k - code;
        for (int i = 0; i < n; ++i, ++k, ++code) {
            if (code >= (1 << length) - 1)
                return false;
            t.symbols[std::size_t(k)] = symbols[k];
            if (length <= kLookupBits) {
                const int shift = kLookupBits - length;
                const int run = symbols[k] >> 4, bits = symbols[k] & 15;
                const int moves = bits ? run + 1 : run == 15 ? 16 : 0;
                for (int fill = 0; fill < (1 << shift); ++fill) {
                    t.fast[std::size_t((code << shift) | fill)] =
                        std::uint16_t(length << 8 | symbols[k]);
                    if (bits <= 10)
                        t.skip[std::size_t((code << shift) | fill)] =
                            std::uint16_t(moves << 8 | (length + bits));
                }
            }
        }
        t.maxCode[std::size_t(length)] = n ? code - 1 : -1;
        code <<= 1;
    }
    t.count = k;
    t.present = true;
    *table = t;
    return true;
}

} // namespace

bool readHuffmanTables(const ByteView& b, const Segment& segment, HuffmanTables* tables)
{
    for (std::int64_t t = segment.body; t < segment.end;) {
        const unsigned tableClass = b.at(t) >> 4, id = b.at(t) & 15;
        if (tableClass > 1 || id > 3 || t + 17 > segment.end)
            return false;
        int total = 0;
        for (int k = 1; k <= 16; ++k)
            total += int(b.at(t + k));
        if (t + 17 + total > segment.end ||
            !buildHuffman(b.data + t + 1, b.data + t + 17,
                          tableClass ? &tables->ac[id] : &tables->dc[id]))
            return false;
        t += 17 + total;
    }
    return true;
}

bool readQuantisation(const ByteView& b, const Segment& segment, std::array<int, 4>* dcStep,
                      std::array<bool, 4>* present)
{
    for (std::int64_t t = segment.body; t < segment.end;) {
        const unsigned precision = b.at(t) >> 4, id = b.at(t) & 15;
        const std::int64_t entries = 64 * (precision ? 2 : 1);
        if (precision > 1 || id > 3 || t + 1 + entries > segment.end)
            return false;
        (*dcStep)[id] = int(precision ? b.be16(t + 1) : b.at(t + 1));
        (*present)[id] = true;
        t += 1 + entries;
    }
    return true;
}

BitReader::BitReader(const ByteView& b, std::int64_t from, std::int64_t to, std::int64_t base)
    : p(b.data + from), end(b.data + std::max(from, to)), base(base)
{
}

std::int64_t nextMarker(const ByteView& b, std::int64_t i)
{
    for (; i < b.size; ++i) {
        const void* found = std::memchr(b.data + i, 0xFF, std::size_t(b.size - i));
        if (!found)
            return b.size;
        i = static_cast<const unsigned char*>(found) - b.data;
        const unsigned next = b.at(i + 1);
        if (i + 1 < b.size && next != 0x00 && next != 0xFF)
            return i;
        if (next == 0x00)
            ++i;
    }
    return b.size;
}

std::int64_t entropyEnd(const ByteView& b, std::int64_t i)
{
    while (true) {
        i = nextMarker(b, i);
        const unsigned next = b.at(i + 1);
        if (i >= b.size || next < 0xD0 || next > 0xD7)
            return i;
        i += 2;
    }
}

QImage jpegDcBlocksPicture(int width, int height, const std::vector<JpegDcPlane>& planes)
{
    if (planes.size() != 1 && planes.size() != 3)
        return {};
    int hMax = 1, vMax = 1;
    for (const JpegDcPlane& c : planes) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    // Each block's mean: the DC coefficient over 8, times its quantiser.
    const int outWide = (width + 7) / 8, outHigh = (height + 7) / 8;
    QImage image(outWide, outHigh, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Each pixel's block column in each plane.
    std::vector<std::vector<int>> columns;
    for (const JpegDcPlane& c : planes) {
        std::vector<int>& column = columns.emplace_back(std::size_t(outWide));
        for (int x = 0; x < outWide; ++x)
            column[std::size_t(x)] = x * c.h / hMax;
    }
    std::array<const std::int16_t*, 3> rows{};
    auto sample = [&](std::size_t p, int x) {
        const int dc = rows[p][columns[p][std::size_t(x)]];
        return double(dc) * planes[p].quantiser / 8.0 + 128;
    };
    auto clamp = [](double value) { return int(std::clamp(value + 0.5, 0.0, 255.0)); };
    for (int y = 0; y < outHigh; ++y) {
        for (std::size_t p = 0; p < planes.size(); ++p)
            rows[p] = planes[p].dc.data() +
                      std::size_t(y * planes[p].v / vMax) * std::size_t(planes[p].stride);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < outWide; ++x) {
            const double luma = sample(0, x);
            if (planes.size() == 1) {
                const int g = clamp(luma);
                line[x] = qRgb(g, g, g);
                continue;
            }
            const double cb = sample(1, x) - 128;
            const double cr = sample(2, x) - 128;
            line[x] = qRgb(clamp(luma + 1.402 * cr), clamp(luma - 0.344136 * cb - 0.714136 * cr),
                           clamp(luma + 1.772 * cb));
        }
    }
    return image;
}

} // namespace image
