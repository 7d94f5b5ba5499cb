/*
 * Builds an eighth-size picture of a progressive JPEG from its DC coefficients alone.
 * jpegDcPicture walks the segments in order and keeps what they set: each quantisation table's
 * first entry, the DC Huffman tables, the restart interval and the frame's components. For each
 * first DC scan, it cuts the entropy-coded data at restart markers with restartIntervals, then
 * decodes one DC difference per block through BitReader and readDifference into the component's dc
 * grid. Once every component has its DC, the components become JpegDcPlane values, and
 * jpegDcBlocksPicture turns each block into one pixel. Any structure it does not expect gives a
 * null image.
 */
#include "editor/JpegDcPicture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace editor
{

namespace
{

// Larger pictures, or headers that claim them, are left to the decoder.
constexpr qint64 kMostPixels = 400'000'000;

// Indices outside the array, negative ones too, read as 0, so header fields past the end of the
// data parse as zeros instead of reading out of bounds.
unsigned byteAt(const QByteArray& b, qsizetype i)
{
    return i >= 0 && i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
}

// Big-endian 16-bit field, as JPEG stores lengths and sizes: bytes 0x01 0x2C give 300.
unsigned be16(const QByteArray& b, qsizetype i)
{
    return byteAt(b, i) << 8 | byteAt(b, i + 1);
}

// A Huffman table as the decoding of JPEG's annex F reads it.
struct HuffmanTable {
    bool present = false;
    // maxCode[n] is the largest n-bit code, or -1 when no code has n bits; entry 17 is a sentinel
    // that readHuffman sets.
    std::array<int, 18> maxCode{};
    // minCode[n] is the smallest n-bit code, and firstValue[n] is the index in values of its
    // symbol, so an n-bit code maps to values[firstValue[n] + code - minCode[n]].
    std::array<int, 17> minCode{};
    std::array<int, 17> firstValue{};
    // Symbols in code order; in a DC table each one is the bit count of the difference that
    // follows.
    std::vector<unsigned char> values;
};

struct Component {
    unsigned id = 0;
    // Sampling factors; the frame parser accepts only 1 to 4.
    int h = 1, v = 1;
    int quant = 0;       // quantisation table
    int stride = 0;      // blocks per row, padded to whole MCUs
    // Row-major, sized stride times the component's block rows (mcusHigh * v) once the frame is
    // read.
    std::vector<int> dc; // DC coefficient of each block
    // Set after a first DC scan has filled dc; the picture is built only when every component has
    // it.
    bool hasDc = false;
};

// Bits of one restart interval's entropy-coded data, the stuffed zero bytes
// taken out; past its end it reads ones, as a decoder pads.
class BitReader
{
  public:
    explicit BitReader(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}

    // Reads the most significant bit first and loads a new byte every eight bits; past the data it
    // loads 0xFF, so extra reads give ones.
    int bit()
    {
        if (m_bit == 0) {
            m_byte = m_at < m_bytes.size() ? m_bytes[m_at] : 0xFF;
            ++m_at;
            m_bit = 8;
        }
        --m_bit;
        return (m_byte >> m_bit) & 1;
    }

    // The first bit read becomes the highest: bits 1, 0, 1 give 5.
    int bits(int count)
    {
        int value = 0;
        while (count-- > 0)
            value = value << 1 | bit();
        return value;
    }

    // m_at counts every byte loaded, padding included, so up to two padding bytes are allowed and
    // a third counts as an overrun.
    bool overrun() const { return m_at > m_bytes.size() + 2; }

  private:
    std::vector<unsigned char> m_bytes;
    std::size_t m_at = 0;
    unsigned m_byte = 0;
    int m_bit = 0;
};

// The next DC difference; false on a code the table does not have.
bool readDifference(BitReader& in, const HuffmanTable& table, int* difference)
{
    // Canonical Huffman walk that adds one bit at a time until the code is at most maxCode for its
    // length. With one 2-bit code and five 3-bit ones, bits 1, 0, 0 give 1 > -1, then 2 > 0, then
    // 4 ≤ 6 at length 3, so the index is 1 + 4 - 2 = 3.
    int code = in.bit();
    int length = 1;
    while (length <= 16 && code > table.maxCode[std::size_t(length)]) {
        code = code << 1 | in.bit();
        ++length;
    }
    if (length > 16)
        return false;
    const int index =
        table.firstValue[std::size_t(length)] + code - table.minCode[std::size_t(length)];
    // Counts in a damaged table can point outside values.
    if (index < 0 || index >= int(table.values.size()))
        return false;
    const int size = table.values[std::size_t(index)];
    if (size > 15)
        return false;
    int value = size > 0 ? in.bits(size) : 0;
    // Extends a size-bit value to a signed difference, where a leading 0 means negative. For size
    // 3, bits 010 = 2 become 2 - 7 = -5, while 110 stays 6.
    if (size > 0 && value < (1 << (size - 1)))
        value -= (1 << size) - 1;
    *difference = value;
    // A difference read into the padding past the interval counts as a failure.
    return !in.overrun();
}

// The entropy-coded data from i to the scan's end, cut at its restart
// markers and unstuffed. Sets *end to the marker that ends the scan.
std::vector<std::vector<unsigned char>> restartIntervals(const QByteArray& b, qsizetype i,
                                                         qsizetype* end)
{
    // Starts with one interval, so intervals[0] exists even when there is no data.
    std::vector<std::vector<unsigned char>> intervals(1);
    while (i < b.size()) {
        const unsigned c = byteAt(b, i);
        if (c != 0xFF) {
            intervals.back().push_back(static_cast<unsigned char>(c));
            ++i;
            continue;
        }
        const unsigned next = byteAt(b, i + 1);
        // FF 00 is a stuffed data byte FF.
        if (next == 0x00) {
            intervals.back().push_back(0xFF);
            i += 2;
        } else if (next == 0xFF) {
            ++i;
        } else if (next >= 0xD0 && next <= 0xD7) {
            intervals.emplace_back();
            i += 2;
        } else {
            // Any other marker ends the scan, with *end on its FF; data that runs out sets *end to
            // the size.
            break;
        }
    }
    *end = i;
    return intervals;
}

// Keeps only entry 0 of each table, the DC step, and reads it as two bytes for 16-bit tables; a
// table id above 3 fails.
bool readQuantisation(const QByteArray& b, qsizetype i, qsizetype end, std::array<int, 4>* first)
{
    while (i < end) {
        const unsigned precision = byteAt(b, i) >> 4, table = byteAt(b, i) & 15;
        if (table > 3)
            return false;
        (*first)[table] = int(precision ? be16(b, i + 1) : byteAt(b, i + 1));
        // Skips the 64 entries: 65 bytes for an 8-bit table, 129 for a 16-bit one.
        i += 1 + 64 * (precision ? 2 : 1);
    }
    return true;
}

// Every table in the segment is parsed so the offset to the next one stays right, but only class 0
// (DC) tables are stored.
bool readHuffman(const QByteArray& b, qsizetype i, qsizetype end, std::array<HuffmanTable, 4>* dc)
{
    while (i + 17 <= end) {
        const unsigned tableClass = byteAt(b, i) >> 4, id = byteAt(b, i) & 15;
        if (id > 3)
            return false;
        int total = 0;
        HuffmanTable table;
        int code = 0;
        // Counts 0, 1, 5 for lengths 1 to 3 give minCode 0 and 2, maxCode 0 and 6, and firstValue
        // 0 and 1 for lengths 2 and 3.
        for (int length = 1; length <= 16; ++length) {
            const int count = int(byteAt(b, i + length));
            table.firstValue[std::size_t(length)] = total;
            table.minCode[std::size_t(length)] = code;
            code += count;
            total += count;
            table.maxCode[std::size_t(length)] = count ? code - 1 : -1;
            code <<= 1;
        }
        table.maxCode[17] = 0x7FFFFFFF;
        // Symbols past the segment's end read as 0 through byteAt.
        for (int k = 0; k < total; ++k)
            table.values.push_back(static_cast<unsigned char>(byteAt(b, i + 17 + k)));
        table.present = true;
        if (tableClass == 0)
            (*dc)[id] = std::move(table);
        i += 17 + total;
    }
    return true;
}

} // namespace

QImage jpegDcPicture(const QByteArray& b)
{
    // A JPEG begins with the SOI marker.
    if (be16(b, 0) != 0xFFD8)
        return {};
    std::array<int, 4> quant{};
    std::array<HuffmanTable, 4> tables;
    std::vector<Component> components;
    int width = 0, height = 0, hMax = 1, vMax = 1, mcusWide = 0, mcusHigh = 0;
    unsigned restartInterval = 0;
    qsizetype i = 2;
    // Each segment is FF, a marker, then a 16-bit length that counts itself; tables and the
    // restart interval stay in force until a later segment replaces them.
    while (i + 4 <= b.size()) {
        if (byteAt(b, i) != 0xFF)
            return {};
        const unsigned marker = byteAt(b, i + 1);
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const qsizetype length = be16(b, i + 2);
        const qsizetype end = i + 2 + length;
        if (length < 2 || end > b.size())
            return {};
        if (marker == 0xD9)
            break;
        if (marker == 0xDB && !readQuantisation(b, i + 4, end, &quant))
            return {};
        if (marker == 0xC4 && !readHuffman(b, i + 4, end, &tables))
            return {};
        // DRI: the number of units between restart markers, where 0 means no restarts.
        if (marker == 0xDD)
            restartInterval = be16(b, i + 4);
        if (marker == 0xEE)
            return {}; // Adobe colour transforms are left to the full decoder
        // SOF markers, which leave out DHT, JPG and DAC. Only the progressive Huffman SOF2 at
        // 8-bit precision with 1 or 3 components goes on.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            const unsigned count = byteAt(b, i + 9);
            if (marker != 0xC2 || byteAt(b, i + 4) != 8 || (count != 1 && count != 3))
                return {};
            height = int(be16(b, i + 5));
            width = int(be16(b, i + 7));
            for (unsigned c = 0; c < count; ++c) {
                Component component;
                component.id = byteAt(b, i + 10 + 3 * c);
                component.h = int(byteAt(b, i + 11 + 3 * c) >> 4);
                component.v = int(byteAt(b, i + 11 + 3 * c) & 15);
                component.quant = int(byteAt(b, i + 12 + 3 * c) & 3);
                if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4)
                    return {};
                hMax = std::max(hMax, component.h);
                vMax = std::max(vMax, component.v);
                components.push_back(std::move(component));
            }
            // Checked after the components are read; a zero size or one over kMostPixels is
            // refused.
            if (width < 1 || height < 1 || qint64(width) * height > kMostPixels)
                return {};
            // Width 100 with hMax 2 gives (100 + 15) / 16 = 7 MCUs across.
            mcusWide = (width + 8 * hMax - 1) / (8 * hMax);
            mcusHigh = (height + 8 * vMax - 1) / (8 * vMax);
            for (Component& c : components) {
                c.stride = mcusWide * c.h;
                c.dc.assign(std::size_t(c.stride) * std::size_t(mcusHigh * c.v), 0);
            }
        }
        if (marker != 0xDA) {
            i = end;
            continue;
        }
        // A scan: only first DC scans are read; the first other one ends the reading.
        const unsigned inScan = byteAt(b, i + 4);
        // Ss follows the component selectors; Ah and Al share the byte two after it.
        const qsizetype after = i + 5 + 2 * qsizetype(inScan);
        const unsigned spectralStart = byteAt(b, after), approximation = byteAt(b, after + 2);
        if (components.empty() || inScan < 1 || inScan > 4)
            return {};
        // An AC scan (Ss not 0) or a DC refinement scan (Ah not 0) ends the reading; DC from
        // earlier scans still counts.
        if (spectralStart != 0 || (approximation >> 4) != 0)
            break;
        // Al is the point transform: each DC is stored multiplied by 2^Al.
        const int shift = int(approximation & 15);
        std::vector<Component*> scan;
        std::vector<const HuffmanTable*> scanTables;
        for (unsigned s = 0; s < inScan; ++s) {
            const unsigned id = byteAt(b, i + 5 + 2 * s);
            const auto found = std::find_if(components.begin(), components.end(),
                                            [id](const Component& c) { return c.id == id; });
            // The DC table selector is the high nibble. A selector for a component not in the
            // frame, or for an absent table, fails.
            const HuffmanTable& table = tables[(byteAt(b, i + 6 + 2 * s) >> 4) & 3];
            if (found == components.end() || !table.present)
                return {};
            scan.push_back(&*found);
            scanTables.push_back(&table);
        }
        qsizetype scanEnd = end;
        // Entropy-coded data starts right after the SOS segment.
        std::vector<std::vector<unsigned char>> intervals = restartIntervals(b, end, &scanEnd);
        std::size_t interval = 0;
        auto reader = std::make_unique<BitReader>(std::move(intervals[0]));
        std::vector<int> predictions(scan.size(), 0);
        unsigned sinceRestart = 0;
        // One unit: an MCU of an interleaved scan, a block of a single-component one.
        const bool interleaved = scan.size() > 1;
        const Component& only = *scan.front();
        // A non-interleaved scan covers only the component's own blocks, not MCU padding. For
        // width 100, h 1 and hMax 2: (100 + 1) / 2 = 50 sample columns, then (50 + 7) / 8 = 7
        // blocks.
        const int unitsWide =
            interleaved ? mcusWide : (((width * only.h + hMax - 1) / hMax) + 7) / 8;
        const int unitsHigh =
            interleaved ? mcusHigh : (((height * only.v + vMax - 1) / vMax) + 7) / 8;
        for (int uy = 0; uy < unitsHigh; ++uy)
            for (int ux = 0; ux < unitsWide; ++ux) {
                // At each restart, a new reader takes the next interval and the predictions return
                // to zero; having too few intervals fails.
                if (restartInterval > 0 && sinceRestart == restartInterval) {
                    if (++interval >= intervals.size())
                        return {};
                    reader = std::make_unique<BitReader>(std::move(intervals[interval]));
                    std::fill(predictions.begin(), predictions.end(), 0);
                    sinceRestart = 0;
                }
                ++sinceRestart;
                for (std::size_t s = 0; s < scan.size(); ++s) {
                    Component& c = *scan[s];
                    const int blocksWide = interleaved ? c.h : 1;
                    const int blocksHigh = interleaved ? c.v : 1;
                    for (int by = 0; by < blocksHigh; ++by)
                        for (int bx = 0; bx < blocksWide; ++bx) {
                            int difference = 0;
                            if (!readDifference(*reader, *scanTables[s], &difference))
                                return {};
                            // Each DC is a difference from the previous block of the same
                            // component in this scan.
                            predictions[s] += difference;
                            // In an interleaved scan the block position is the MCU position times
                            // the sampling factor plus the offset inside the MCU.
                            const int x = interleaved ? ux * c.h + bx : ux;
                            const int y = interleaved ? uy * c.v + by : uy;
                            c.dc[std::size_t(y) * std::size_t(c.stride) + std::size_t(x)] =
                                predictions[s] * (1 << shift);
                        }
                }
            }
        for (Component* c : scan)
            c->hasDc = true;
        // Continues from the marker that ended the entropy-coded data.
        i = scanEnd;
    }
    if (components.empty() || !std::all_of(components.begin(), components.end(),
                                           [](const Component& c) { return c.hasDc; }))
        return {};

    std::vector<JpegDcPlane> planes;
    for (Component& c : components)
        planes.push_back({c.h, c.v, quant[std::size_t(c.quant)], c.stride, std::move(c.dc)});
    return jpegDcBlocksPicture(width, height, planes);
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
    // Each pixel's block column in each plane.
    std::vector<std::vector<int>> columns;
    for (const JpegDcPlane& c : planes) {
        std::vector<int>& column = columns.emplace_back(std::size_t(outWide));
        for (int x = 0; x < outWide; ++x)
            column[std::size_t(x)] = x * c.h / hMax;
    }
    std::array<const int*, 3> rows{};
    auto sample = [&](std::size_t p, int x) {
        const int dc = rows[p][columns[p][std::size_t(x)]];
        // The mean is DC × step / 8 plus the 128 level shift: DC 40 with step 16 gives 208.
        return dc * planes[p].quantiser / 8.0 + 128;
    };
    // Adding 0.5 before truncation rounds to the nearest value in 0 to 255.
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
            // The JFIF YCbCr to RGB conversion.
            line[x] = qRgb(clamp(luma + 1.402 * cr), clamp(luma - 0.344136 * cb - 0.714136 * cr),
                           clamp(luma + 1.772 * cb));
        }
    }
    return image;
}

} // namespace editor
