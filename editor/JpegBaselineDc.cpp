#include "editor/JpegBaselineDc.h"

#include "editor/JpegDcPicture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace editor
{

namespace
{

// Larger pictures, or headers that claim them, are left to the decoder.
constexpr std::int64_t kMostPixels = 400'000'000;
constexpr int kMostThreads = 8;
constexpr int kMostParts = 64;
// Less entropy-coded data than this per part is decoded in one go.
constexpr std::int64_t kLeastPartBytes = 1 << 20;
// Block starts a part records for the decode before it to meet.
constexpr std::size_t kMostRecords = 1 << 15;
constexpr int kLookupBits = 9;
// DC coefficients of 8-bit samples stay well within this.
constexpr int kMostDc = 32767;

using Bytes = const unsigned char*;

unsigned byteAt(Bytes b, std::int64_t size, std::int64_t i)
{
    return i >= 0 && i < size ? b[i] : 0;
}

unsigned be16(Bytes b, std::int64_t size, std::int64_t i)
{
    return byteAt(b, size, i) << 8 | byteAt(b, size, i + 1);
}

// A Huffman table: codes of up to kLookupBits bits looked up at once, longer
// ones found length by length.
struct Huffman {
    bool present = false;
    std::array<std::uint16_t, 1 << kLookupBits> fast{}; // length << 8 | symbol; 0: longer
    // As an AC table: bits to skip, code and value, | coefficients it moves on
    // << 8, 0 for the end of the block; 0: longer, or a value too long.
    std::array<std::uint16_t, 1 << kLookupBits> skip{};
    std::array<std::int32_t, 17> maxCode{}; // -1 where no code has that length
    std::array<std::int32_t, 17> offset{};  // code + offset: index of its symbol
    std::array<unsigned char, 256> symbols{};
    int count = 0;
};

// Builds a table from its DHT counts and symbols; false for one that is not
// a prefix code or uses a code of all ones.
bool buildHuffman(Bytes counts, Bytes symbols, Huffman* table)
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

// The bits of entropy-coded data from a byte on, stuffed zero bytes taken
// out, most significant first; past its end it reads zero bytes. Positions
// count the bits before, stuffing taken out, from the scan's start.
struct BitReader {
    Bytes p = nullptr;
    Bytes end = nullptr;
    std::uint64_t buffer = 0;
    int bits = 0;
    std::int64_t loaded = 0; // bytes taken into the buffer, those past the end too
    std::int64_t zeros = 0;  // of them, past the end
    std::int64_t base = 0;   // bytes of the scan before p's start

    void refill()
    {
        if (bits > 56)
            return;
        if (std::endian::native == std::endian::little && end - p >= 8) {
            // Eight bytes without a 0xFF go in at once; the bits of a byte
            // taken in part are what the next refill puts there again.
            std::uint64_t word = 0;
            std::memcpy(&word, p, 8);
            if (((~word - 0x0101010101010101ULL) & word & 0x8080808080808080ULL) == 0) {
                const int n = (64 - bits) >> 3;
                buffer |= __builtin_bswap64(word) >> bits;
                p += n;
                bits += 8 * n;
                loaded += n;
                return;
            }
        }
        while (bits <= 56) {
            std::uint64_t c = 0;
            if (p < end) {
                c = *p;
                p += c == 0xFF && end - p > 1 ? 2 : 1;
            } else {
                ++zeros;
            }
            buffer |= c << (56 - bits);
            bits += 8;
            ++loaded;
        }
    }
    unsigned peek(int n) const { return unsigned(buffer >> (64 - n)); }
    void skip(int n)
    {
        buffer <<= n;
        bits -= n;
    }
    std::int64_t position() const { return (base + loaded) * 8 - bits; }
    bool overrun() const { return bits < 8 * zeros; }
    bool exhausted() const { return p >= end && bits <= 8 * zeros; }
    // Bits left after the position; more than 7 means unread data.
    std::int64_t leftover()
    {
        refill();
        return p < end ? 64 : bits - 8 * zeros;
    }
};

// The next symbol; -1 for a code the table does not have. At least 16 bits
// must be in the buffer.
inline int decodeSymbol(BitReader& in, const Huffman& table)
{
    const unsigned look = in.peek(16);
    if (const unsigned e = table.fast[look >> (16 - kLookupBits)]) {
        in.skip(int(e >> 8));
        return int(e & 0xFF);
    }
    for (int length = kLookupBits + 1; length <= 16; ++length) {
        const int code = int(look >> (16 - length));
        if (code <= table.maxCode[std::size_t(length)]) {
            const int index = code + table.offset[std::size_t(length)];
            if (index < 0 || index >= table.count)
                return -1;
            in.skip(length);
            return table.symbols[std::size_t(index)];
        }
    }
    return -1;
}

// One block: its DC difference, the AC coefficients skipped. False on a bad
// code, more than 64 coefficients, or data read past its end.
inline bool decodeBlock(BitReader& reader, const Huffman& dc, const Huffman& ac, int* difference)
{
    BitReader in = reader; // kept in registers, not stored after each code
    in.refill();
    const int size = decodeSymbol(in, dc);
    if (size < 0 || size > 11) {
        reader = in;
        return false;
    }
    int value = 0;
    if (size > 0) {
        value = int(in.peek(size));
        in.skip(size);
        if (value < (1 << (size - 1)))
            value -= (1 << size) - 1;
    }
    *difference = value;
    int k = 1;
    while (k < 64) {
        if (in.bits < 26)
            in.refill();
        if (const unsigned e = ac.skip[in.peek(kLookupBits)]) {
            in.skip(int(e & 0xFF));
            if ((e >> 8) == 0)
                break;
            k += int(e >> 8);
            if (k > 64)
                break;
            continue;
        }
        const int symbol = decodeSymbol(in, ac);
        const int run = symbol >> 4, bits = symbol & 15;
        if (symbol < 0 || bits > 10) {
            k = 65;
            break;
        }
        if (bits == 0) {
            if (run != 15)
                break;
            k += 16;
            continue;
        }
        k += run + 1;
        if (k > 64)
            break;
        in.skip(bits);
    }
    reader = in;
    return k <= 64 && !in.overrun();
}

struct Component {
    unsigned id = 0;
    int h = 1, v = 1, quant = 0;
    int dcTable = -1, acTable = -1;
    bool inScan = false;
};

// One block of the MCU's cycle: whose it is, where in the MCU, its tables.
struct Phase {
    int component = 0;
    int bx = 0, by = 0;
    const Huffman* dc = nullptr;
    const Huffman* ac = nullptr;
    int kind = 0; // phases of one kind decode alike from there on
};

struct Picture {
    int width = 0, height = 0, hMax = 1, vMax = 1;
    std::vector<Component> components;
    std::array<int, 4> quantiser{};
    std::array<bool, 4> hasQuantiser{};
    std::array<Huffman, 4> dc, ac;
    unsigned restartInterval = 0;
    std::int64_t scanStart = 0;
    // MCUs; a single-component scan's MCU is one block
    int mcusWide = 0, mcusHigh = 0;
    std::vector<Phase> phases;
    std::int64_t blocks = 0;
};

// The frame and scan headers up to the entropy-coded data; false for any
// picture this reader does not take.
bool readHeaders(Bytes b, std::int64_t size, Picture* pic)
{
    if (be16(b, size, 0) != 0xFFD8)
        return false;
    bool frame = false;
    std::int64_t i = 2;
    while (true) {
        if (i + 4 > size || b[i] != 0xFF)
            return false;
        const unsigned marker = b[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const std::int64_t length = be16(b, size, i + 2);
        const std::int64_t at = i + 4, end = i + 2 + length;
        if (length < 2 || end > size)
            return false;
        if (marker == 0xC0 || marker == 0xC1) {
            const unsigned count = byteAt(b, size, at + 5);
            if (frame || byteAt(b, size, at) != 8 || (count != 1 && count != 3) ||
                length != 8 + 3 * std::int64_t(count))
                return false;
            frame = true;
            pic->height = int(be16(b, size, at + 1));
            pic->width = int(be16(b, size, at + 3));
            if (pic->width < 1 || pic->height < 1 ||
                std::int64_t(pic->width) * pic->height > kMostPixels)
                return false;
            for (unsigned c = 0; c < count; ++c) {
                Component component;
                component.id = b[at + 6 + 3 * c];
                component.h = int(b[at + 7 + 3 * c] >> 4);
                component.v = int(b[at + 7 + 3 * c] & 15);
                component.quant = int(b[at + 8 + 3 * c]);
                if (component.h < 1 || component.h > 2 || component.v < 1 || component.v > 2 ||
                    component.quant > 3)
                    return false;
                for (const Component& other : pic->components)
                    if (other.id == component.id)
                        return false;
                pic->hMax = std::max(pic->hMax, component.h);
                pic->vMax = std::max(pic->vMax, component.v);
                pic->components.push_back(component);
            }
        } else if (marker == 0xC4) {
            for (std::int64_t t = at; t < end;) {
                const unsigned tableClass = b[t] >> 4, id = b[t] & 15;
                if (tableClass > 1 || id > 3 || t + 17 > end)
                    return false;
                int total = 0;
                for (int k = 1; k <= 16; ++k)
                    total += b[t + k];
                if (t + 17 + total > end ||
                    !buildHuffman(b + t + 1, b + t + 17, tableClass ? &pic->ac[id] : &pic->dc[id]))
                    return false;
                t += 17 + total;
            }
        } else if (marker == 0xDB) {
            for (std::int64_t t = at; t < end;) {
                const unsigned precision = b[t] >> 4, id = b[t] & 15;
                const std::int64_t entries = 64 * (precision ? 2 : 1);
                if (precision > 1 || id > 3 || t + 1 + entries > end)
                    return false;
                pic->quantiser[id] = int(precision ? be16(b, size, t + 1) : b[t + 1]);
                pic->hasQuantiser[id] = true;
                t += 1 + entries;
            }
        } else if (marker == 0xDD) {
            if (length != 4)
                return false;
            pic->restartInterval = be16(b, size, at);
        } else if (marker == 0xDA) {
            break;
        } else if ((marker >= 0xC2 && marker <= 0xCF) || marker == 0xEE || marker == 0xDC ||
                   marker == 0xD8 || marker == 0xD9 || marker == 0x01 ||
                   (marker >= 0xD0 && marker <= 0xD7)) {
            // Other codings, arithmetic tables, Adobe colour transforms, a
            // height given after the scan, markers out of place.
            return false;
        }
        i = end;
    }

    // The scan: every component, in one go, all 64 coefficients.
    const std::int64_t length = be16(b, size, i + 2);
    const unsigned count = byteAt(b, size, i + 4);
    if (!frame || count != pic->components.size() || length != 6 + 2 * std::int64_t(count))
        return false;
    std::vector<int> order;
    for (unsigned s = 0; s < count; ++s) {
        const unsigned id = b[i + 5 + 2 * s], tables = b[i + 6 + 2 * s];
        const auto found = std::find_if(pic->components.begin(), pic->components.end(),
                                        [id](const Component& c) { return c.id == id; });
        if (found == pic->components.end() || found->inScan || (tables >> 4) > 3 ||
            (tables & 15) > 3)
            return false;
        found->inScan = true;
        found->dcTable = int(tables >> 4);
        found->acTable = int(tables & 15);
        if (!pic->dc[std::size_t(found->dcTable)].present ||
            !pic->ac[std::size_t(found->acTable)].present || !pic->hasQuantiser[found->quant])
            return false;
        order.push_back(int(found - pic->components.begin()));
    }
    const std::int64_t after = i + 5 + 2 * std::int64_t(count);
    if (byteAt(b, size, after) != 0 || byteAt(b, size, after + 1) != 63 ||
        byteAt(b, size, after + 2) != 0)
        return false;
    pic->scanStart = i + 2 + length;

    if (count == 1) {
        const Component& c = pic->components.front();
        pic->mcusWide = (pic->width + 7) / 8;
        pic->mcusHigh = (pic->height + 7) / 8;
        pic->phases.push_back(
            {0, 0, 0, &pic->dc[std::size_t(c.dcTable)], &pic->ac[std::size_t(c.acTable)], 0});
    } else {
        pic->mcusWide = (pic->width + 8 * pic->hMax - 1) / (8 * pic->hMax);
        pic->mcusHigh = (pic->height + 8 * pic->vMax - 1) / (8 * pic->vMax);
        for (const int index : order) {
            const Component& c = pic->components[std::size_t(index)];
            for (int by = 0; by < c.v; ++by)
                for (int bx = 0; bx < c.h; ++bx)
                    pic->phases.push_back({index, bx, by, &pic->dc[std::size_t(c.dcTable)],
                                           &pic->ac[std::size_t(c.acTable)], 0});
        }
        if (pic->phases.size() > 10)
            return false;
    }
    // Phases whose tables come round alike from there on are of one kind.
    const std::size_t cycle = pic->phases.size();
    for (std::size_t p = 0; p < cycle; ++p)
        for (std::size_t q = 0; q <= p; ++q) {
            bool alike = true;
            for (std::size_t k = 0; k < cycle && alike; ++k) {
                const Phase& a = pic->phases[(p + k) % cycle];
                const Phase& o = pic->phases[(q + k) % cycle];
                alike = a.dc == o.dc && a.ac == o.ac;
            }
            if (alike) {
                pic->phases[p].kind = int(q);
                break;
            }
        }
    pic->blocks = std::int64_t(pic->mcusWide) * pic->mcusHigh * std::int64_t(cycle);
    return true;
}

// Runs work(0) .. work(count - 1), each on a thread of its own but the first.
template <typename Work> void onThreads(int count, const Work& work)
{
    std::vector<std::thread> threads;
    for (int t = 1; t < count; ++t) {
        try {
            threads.emplace_back(work, t);
        } catch (const std::system_error&) {
            work(t); // no thread to be had: here, then
        }
    }
    work(0);
    for (std::thread& thread : threads)
        thread.join();
}

struct Marker {
    std::int64_t at = 0;   // its first 0xFF
    std::int64_t next = 0; // the byte after it
    unsigned code = 0;     // 0 where the data ends on 0xFF
};

// One piece of the data: its stuffed zero bytes and its markers up to the
// first that is not a restart.
struct MarkerScan {
    std::int64_t stuffed = 0;
    std::vector<Marker> markers;
};

MarkerScan scanMarkers(Bytes b, std::int64_t size, std::int64_t from, std::int64_t to)
{
    MarkerScan scan;
    for (std::int64_t i = from; i < to;) {
        const void* found = std::memchr(b + i, 0xFF, std::size_t(to - i));
        if (!found)
            break;
        i = static_cast<Bytes>(found) - b;
        std::int64_t j = i + 1;
        if (j < size && b[j] == 0) {
            ++scan.stuffed;
            i = j + 1;
            continue;
        }
        while (j < size && b[j] == 0xFF)
            ++j;
        const unsigned code = j < size ? b[j] : 0;
        scan.markers.push_back({i, j + 1, code});
        if (code < 0xD0 || code > 0xD7)
            break;
        i = j + 1;
    }
    return scan;
}

struct Record {
    std::int64_t position = 0;
    std::uint32_t block = 0; // good blocks before it
    int kind = 0;
};

// A run of failed attempts, and the reader as it was before the first.
struct Failure {
    std::int64_t first = 0, last = 0; // attempts
    std::uint32_t block = 0;
    BitReader before;
};

// The decode of one part from its start, the MCU phase taken as 0 there, up
// to the first block start at or past stopBit. A failed block is tried again
// a bit further on, so that a part started amid a code still falls in step.
struct PartRun {
    std::vector<Record> records; // the first attempts
    std::vector<std::int16_t> differences;
    std::vector<Failure> failures;
    BitReader last; // after the last good block
};

void runPart(const Picture& pic, BitReader in, std::int64_t stopBit, PartRun* run)
{
    const int cycle = int(pic.phases.size());
    run->last = in;
    int phase = 0;
    for (std::int64_t attempt = 0;; ++attempt) {
        if (in.exhausted())
            break;
        const std::int64_t position = in.position();
        if (position >= stopBit || std::int64_t(run->differences.size()) > pic.blocks)
            break;
        if (run->records.size() < kMostRecords)
            run->records.push_back({position, std::uint32_t(run->differences.size()),
                                    pic.phases[std::size_t(phase)].kind});
        const BitReader before = in;
        const Phase& p = pic.phases[std::size_t(phase)];
        int difference = 0;
        if (decodeBlock(in, *p.dc, *p.ac, &difference)) {
            run->differences.push_back(std::int16_t(difference));
            run->last = in;
            if (++phase == cycle)
                phase = 0;
            continue;
        }
        if (!run->failures.empty() && run->failures.back().last == attempt - 1)
            run->failures.back().last = attempt;
        else
            run->failures.push_back(
                {attempt, attempt, std::uint32_t(run->differences.size()), before});
        in = before;
        in.refill();
        in.skip(1);
        phase = 0;
    }
}

// The reader of the entropy-coded data from `from` (no stuffed byte before
// it) to `to`.
BitReader readerAt(Bytes b, std::int64_t from, std::int64_t to, std::int64_t base)
{
    BitReader in;
    in.p = b + from;
    in.end = b + to;
    in.base = base;
    return in;
}

// Every block's DC difference in order, from data without restarts cut into
// parts decoded at once. Each part but the first starts amid the data and
// records its block starts; the exact decode, from the previous part's end,
// goes on block by block until it reaches a start the part recorded in the
// same kind of phase: from there the part's blocks are its own. Empty where
// a plain decode from the start would not give every block and end within a
// byte of the data's end.
std::vector<std::int16_t> differencesInParts(const Picture& pic, Bytes b,
                                             const std::vector<std::int64_t>& starts,
                                             const std::vector<std::int64_t>& bases,
                                             std::int64_t scanEnd)
{
    const int parts = int(starts.size());
    std::vector<PartRun> runs(std::size_t(parts), PartRun{});
    onThreads(parts, [&](int k) {
        const std::int64_t stop = k + 1 < parts ? bases[std::size_t(k) + 1] * 8 : INT64_MAX;
        runPart(pic, readerAt(b, starts[std::size_t(k)], scanEnd, bases[std::size_t(k)]), stop,
                &runs[std::size_t(k)]);
    });

    const std::size_t cycle = pic.phases.size();
    std::vector<std::int16_t> all;
    all.reserve(std::size_t(pic.blocks));
    BitReader in = readerAt(b, starts[0], scanEnd, 0);
    std::size_t k = 0, next = 0; // the part and its record to meet
    while (true) {
        const std::int64_t position = in.position();
        while (k + 1 < std::size_t(parts) && position >= bases[k + 1] * 8) {
            ++k;
            next = 0;
        }
        if (in.exhausted() || std::int64_t(all.size()) > pic.blocks)
            break;
        const PartRun& run = runs[k];
        while (next < run.records.size() && run.records[next].position < position)
            ++next;
        const int kind = pic.phases[all.size() % cycle].kind;
        if (next < run.records.size() && run.records[next].position == position &&
            run.records[next].kind == kind) {
            // In step: the part's blocks from here to its first failure are these.
            const Record& met = run.records[next];
            const auto failure =
                std::find_if(run.failures.begin(), run.failures.end(),
                             [&](const Failure& f) { return f.last >= std::int64_t(next); });
            if (failure != run.failures.end() && failure->first <= std::int64_t(next))
                break;
            const std::uint32_t upTo = failure != run.failures.end()
                                           ? failure->block
                                           : std::uint32_t(run.differences.size());
            all.insert(all.end(), run.differences.begin() + met.block,
                       run.differences.begin() + upTo);
            if (failure != run.failures.end()) {
                in = failure->before;
                break;
            }
            in = run.last;
            next = run.records.size();
            continue;
        }
        const Phase& p = pic.phases[all.size() % cycle];
        BitReader block = in;
        int difference = 0;
        if (!decodeBlock(block, *p.dc, *p.ac, &difference))
            break;
        all.push_back(std::int16_t(difference));
        in = block;
    }
    if (std::int64_t(all.size()) != pic.blocks || in.leftover() > 7)
        return {};
    return all;
}

} // namespace

QImage jpegBaselineDcPicture(const QByteArray& bytes, int parts)
{
    const auto* b = reinterpret_cast<Bytes>(bytes.constData());
    const std::int64_t size = bytes.size();
    Picture pic;
    if (!readHeaders(b, size, &pic))
        return {};
    const std::int64_t dataBytes = size - pic.scanStart;
    // Every block takes two bits at least.
    if (dataBytes * 4 < pic.blocks)
        return {};
    if (parts <= 0) {
        const int machine = int(std::max(1u, std::thread::hardware_concurrency()));
        parts = int(std::clamp<std::int64_t>(dataBytes / kLeastPartBytes, 1,
                                             std::min(machine, kMostThreads)));
    }
    parts = std::clamp(parts, 1, kMostParts);

    // Pieces of the data, none starting after a 0xFF, scanned for markers at once.
    std::vector<std::int64_t> starts;
    for (int t = 0; t < parts; ++t) {
        std::int64_t at = pic.scanStart + dataBytes * t / parts;
        while (at > pic.scanStart && at < size && b[at - 1] == 0xFF)
            ++at;
        if (at < size && (starts.empty() || at > starts.back()))
            starts.push_back(at);
    }
    if (starts.empty())
        return {};
    std::vector<MarkerScan> scans(starts.size());
    onThreads(int(starts.size()), [&](int t) {
        const std::size_t k = std::size_t(t);
        scans[k] = scanMarkers(b, size, starts[k], k + 1 < starts.size() ? starts[k + 1] : size);
    });

    // The scan ends at the first marker other than a restart: the end of the
    // picture, or the data's end.
    std::int64_t scanEnd = size;
    std::vector<Marker> restarts;
    std::vector<std::int64_t> bases(1, 0);
    for (std::size_t t = 0; t < scans.size() && scanEnd == size; ++t) {
        for (const Marker& m : scans[t].markers) {
            if (m.code >= 0xD0 && m.code <= 0xD7) {
                if (m.code != 0xD0 + restarts.size() % 8)
                    return {};
                restarts.push_back(m);
                continue;
            }
            if (m.code != 0xD9 && m.code != 0)
                return {};
            scanEnd = m.at;
            break;
        }
        if (t + 1 < starts.size())
            bases.push_back(bases.back() + (starts[t + 1] - starts[t]) - scans[t].stuffed);
    }

    const std::size_t cycle = pic.phases.size();
    std::vector<JpegDcPlane> planes;
    for (const Component& c : pic.components) {
        JpegDcPlane plane;
        plane.h = c.h;
        plane.v = c.v;
        plane.quantiser = pic.quantiser[std::size_t(c.quant)];
        const int across = cycle > 1 ? c.h : 1, down = cycle > 1 ? c.v : 1;
        plane.stride = pic.mcusWide * across;
        plane.dc.assign(std::size_t(plane.stride) * std::size_t(pic.mcusHigh * down), 0);
        planes.push_back(std::move(plane));
    }
    auto place = [&](std::int64_t mcu, std::size_t phase, int dc) {
        const Phase& p = pic.phases[phase];
        JpegDcPlane& plane = planes[std::size_t(p.component)];
        const int across = cycle > 1 ? plane.h : 1, down = cycle > 1 ? plane.v : 1;
        const std::int64_t x = mcu % pic.mcusWide * across + p.bx;
        const std::int64_t y = mcu / pic.mcusWide * down + p.by;
        plane.dc[std::size_t(y * plane.stride + x)] = dc;
    };

    const std::int64_t mcus = std::int64_t(pic.mcusWide) * pic.mcusHigh;
    if (pic.restartInterval == 0) {
        if (!restarts.empty())
            return {};
        std::vector<std::int64_t> used;
        for (std::size_t t = 0; t < starts.size() && starts[t] < scanEnd; ++t)
            used.push_back(starts[t]);
        bases.resize(used.size());
        if (used.empty())
            return {};
        const std::vector<std::int16_t> differences =
            differencesInParts(pic, b, used, bases, scanEnd);
        if (differences.empty())
            return {};
        std::array<int, 4> predictions{};
        for (std::int64_t mcu = 0, n = 0; mcu < mcus; ++mcu)
            for (std::size_t phase = 0; phase < cycle; ++phase, ++n) {
                int& prediction = predictions[std::size_t(pic.phases[phase].component)];
                prediction += differences[std::size_t(n)];
                if (std::abs(prediction) > kMostDc)
                    return {};
                place(mcu, phase, prediction);
            }
    } else {
        // Restart intervals decode on their own, each from a DC prediction of 0.
        const std::int64_t intervals =
            (mcus + pic.restartInterval - 1) / std::int64_t(pic.restartInterval);
        if (std::int64_t(restarts.size()) + 1 != intervals)
            return {};
        std::atomic<bool> failed = false;
        const int threads = int(std::min<std::int64_t>(parts, intervals));
        onThreads(threads, [&](int t) {
            for (std::int64_t r = intervals * t / threads; r < intervals * (t + 1) / threads; ++r) {
                const std::int64_t from =
                    r == 0 ? pic.scanStart : restarts[std::size_t(r) - 1].next;
                const std::int64_t to = r + 1 < intervals ? restarts[std::size_t(r)].at : scanEnd;
                BitReader in = readerAt(b, from, std::max(from, to), 0);
                std::array<int, 4> predictions{};
                const std::int64_t first = r * pic.restartInterval;
                const std::int64_t last = std::min(mcus, first + pic.restartInterval);
                for (std::int64_t mcu = first; mcu < last; ++mcu)
                    for (std::size_t phase = 0; phase < cycle; ++phase) {
                        const Phase& p = pic.phases[phase];
                        int difference = 0;
                        if (!decodeBlock(in, *p.dc, *p.ac, &difference)) {
                            failed = true;
                            return;
                        }
                        int& prediction = predictions[std::size_t(p.component)];
                        prediction += difference;
                        if (std::abs(prediction) > kMostDc) {
                            failed = true;
                            return;
                        }
                        place(mcu, phase, prediction);
                    }
                if (in.leftover() > 7 || failed) {
                    failed = true;
                    return;
                }
            }
        });
        if (failed)
            return {};
    }
    return jpegDcBlocksPicture(pic.width, pic.height, planes);
}

} // namespace editor
