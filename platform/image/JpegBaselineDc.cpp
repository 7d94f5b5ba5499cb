#include "platform/image/JpegBaselineDc.h"

#include "platform/image/PictureLimits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace image
{

namespace
{

constexpr int kMostThreads = 8;
constexpr int kMostParts = 64;
// Less entropy-coded data than this per part is decoded in one go.
constexpr std::int64_t kLeastPartBytes = 1 << 20;
// Block starts a part records for the decode before it to meet.
constexpr std::size_t kMostRecords = 1 << 15;
// A part that fails this often has not fallen in step: it stops there, and
// the decode before it goes on through its data block by block.
constexpr std::size_t kMostFailures = 64;
// More restart intervals than this are left to the decoder.
constexpr std::int64_t kMostIntervals = 1 << 16;

using Bytes = const unsigned char*;

// One block: its DC difference, the AC coefficients skipped. False on a bad
// code, more than 64 coefficients, or data read past its end.
inline bool decodeBlock(BitReader& reader, const Huffman& dc, const Huffman& ac, int* difference)
{
    BitReader in = reader; // kept in registers, not stored after each code
    if (!decodeDcDifference(in, dc, difference)) {
        reader = in;
        return false;
    }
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
    FrameComponent frame;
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
    int width = 0, height = 0;
    std::vector<Component> components;
    std::array<int, 4> quantiser{};
    std::array<bool, 4> hasQuantiser{};
    HuffmanTables tables;
    unsigned restartInterval = 0;
    std::int64_t scanStart = 0;
    // MCUs; a single-component scan's MCU is one block
    int mcusWide = 0, mcusHigh = 0;
    std::vector<Phase> phases;
    std::int64_t blocks = 0;
};

// The frame and scan headers up to the entropy-coded data; false for any
// picture this reader does not take.
bool readHeaders(const ByteView& b, Picture* pic)
{
    if (b.be16(0) != 0xFFD8)
        return false;
    Frame frame;
    bool haveFrame = false;
    std::int64_t i = 2;
    Segment segment;
    while (true) {
        if (b.at(i) != 0xFF || !nextSegment(b, &i, &segment))
            return false;
        const unsigned marker = segment.marker;
        if (marker == 0xC0 || marker == 0xC1) {
            if (haveFrame || !readFrame(b, segment, &frame) || frame.precision != 8 ||
                (frame.components.size() != 1 && frame.components.size() != 3) ||
                std::int64_t(frame.width) * frame.height > kMostPixels)
                return false;
            haveFrame = true;
            for (const FrameComponent& c : frame.components) {
                if (c.h > 2 || c.v > 2)
                    return false;
                pic->components.push_back({c, -1, -1, false});
            }
            pic->width = frame.width;
            pic->height = frame.height;
        } else if (marker == 0xC4) {
            if (!readHuffmanTables(b, segment, &pic->tables))
                return false;
        } else if (marker == 0xDB) {
            if (!readQuantisation(b, segment, &pic->quantiser, &pic->hasQuantiser))
                return false;
        } else if (marker == 0xDD) {
            if (segment.end - segment.body != 2)
                return false;
            pic->restartInterval = b.be16(segment.body);
        } else if (marker == 0xDA) {
            break;
        } else if ((marker >= 0xC2 && marker <= 0xCF) || marker == 0xEE || marker == 0xDC ||
                   marker == 0xD8 || marker == 0xD9 || marker == 0x01 ||
                   (marker >= 0xD0 && marker <= 0xD7)) {
            // Other codings, arithmetic tables, Adobe colour transforms, a
            // height given after the scan, markers out of place.
            return false;
        }
    }

    // The scan: every component, in one go, all 64 coefficients.
    const std::int64_t at = segment.body;
    const unsigned count = b.at(at);
    if (!haveFrame || count != pic->components.size() ||
        segment.end - at != 4 + 2 * std::int64_t(count))
        return false;
    std::vector<int> order;
    for (unsigned s = 0; s < count; ++s) {
        const unsigned id = b.at(at + 1 + 2 * s), tables = b.at(at + 2 + 2 * s);
        const auto found = std::find_if(pic->components.begin(), pic->components.end(),
                                        [id](const Component& c) { return c.frame.id == id; });
        if (found == pic->components.end() || found->inScan || (tables >> 4) > 3 ||
            (tables & 15) > 3)
            return false;
        found->inScan = true;
        found->dcTable = int(tables >> 4);
        found->acTable = int(tables & 15);
        if (!pic->tables.dc[std::size_t(found->dcTable)].present ||
            !pic->tables.ac[std::size_t(found->acTable)].present ||
            !pic->hasQuantiser[std::size_t(found->frame.quant)])
            return false;
        order.push_back(int(found - pic->components.begin()));
    }
    const std::int64_t after = at + 1 + 2 * std::int64_t(count);
    if (b.at(after) != 0 || b.at(after + 1) != 63 || b.at(after + 2) != 0)
        return false;
    pic->scanStart = segment.end;

    if (count == 1) {
        const Component& c = pic->components.front();
        pic->mcusWide = (pic->width + 7) / 8;
        pic->mcusHigh = (pic->height + 7) / 8;
        pic->phases.push_back({0, 0, 0, &pic->tables.dc[std::size_t(c.dcTable)],
                               &pic->tables.ac[std::size_t(c.acTable)], 0});
    } else {
        pic->mcusWide = int(frame.mcusWide());
        pic->mcusHigh = int(frame.mcusHigh());
        for (const int index : order) {
            const Component& c = pic->components[std::size_t(index)];
            for (int by = 0; by < c.frame.v; ++by)
                for (int bx = 0; bx < c.frame.h; ++bx)
                    pic->phases.push_back({index, bx, by, &pic->tables.dc[std::size_t(c.dcTable)],
                                           &pic->tables.ac[std::size_t(c.acTable)], 0});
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
    bool tooMany = false; // more markers than the picture can have
};

MarkerScan scanMarkers(Bytes b, std::int64_t size, std::int64_t from, std::int64_t to,
                       std::atomic<std::int64_t>* left)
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
        if (left->fetch_sub(1) <= 0) {
            scan.tooMany = true;
            break;
        }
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
    std::int64_t attempts = 0;

    std::int64_t bytes() const
    {
        return std::int64_t(records.capacity() * sizeof(Record) +
                            differences.capacity() * sizeof(std::int16_t) +
                            failures.capacity() * sizeof(Failure));
    }
};

void runPart(const Picture& pic, BitReader in, std::int64_t stopBit, PartRun* run)
{
    const int cycle = int(pic.phases.size());
    run->last = in;
    int phase = 0;
    std::int64_t attempt = 0;
    for (;; ++attempt) {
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
        else if (run->failures.size() == kMostFailures)
            break;
        else
            run->failures.push_back(
                {attempt, attempt, std::uint32_t(run->differences.size()), before});
        in = before;
        in.refill();
        in.skip(1);
        phase = 0;
    }
    run->attempts = attempt;
}

// Every block's DC difference in order, from data without restarts cut into
// parts decoded at once. Each part but the first starts amid the data and
// records its block starts; the exact decode, from the previous part's end,
// goes on block by block until it reaches a start the part recorded in the
// same kind of phase: from there the part's blocks are its own. Empty where
// a plain decode from the start would not give every block and end within a
// byte of the data's end.
std::vector<std::int16_t> differencesInParts(const Picture& pic, const ByteView& b,
                                             const std::vector<std::int64_t>& starts,
                                             const std::vector<std::int64_t>& bases,
                                             std::int64_t scanEnd, DecodeCost* cost)
{
    const int parts = int(starts.size());
    std::vector<PartRun> runs(std::size_t(parts), PartRun{});
    onThreads(parts, [&](int k) {
        const std::int64_t stop = k + 1 < parts ? bases[std::size_t(k) + 1] * 8 : INT64_MAX;
        runPart(pic, BitReader(b, starts[std::size_t(k)], scanEnd, bases[std::size_t(k)]), stop,
                &runs[std::size_t(k)]);
    });

    const std::size_t cycle = pic.phases.size();
    std::vector<std::int16_t> all;
    all.reserve(std::size_t(pic.blocks));
    std::int64_t held = std::int64_t(all.capacity() * sizeof(std::int16_t));
    for (const PartRun& run : runs) {
        held += run.bytes();
        cost->blocks += run.attempts;
    }
    cost->hold(cost->bytes + held);
    BitReader in(b, starts[0], scanEnd, 0);
    std::int64_t tried = 0;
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
        ++tried;
        if (!decodeBlock(block, *p.dc, *p.ac, &difference))
            break;
        all.push_back(std::int16_t(difference));
        in = block;
    }
    cost->blocks += tried;
    if (std::int64_t(all.size()) != pic.blocks || in.leftover() > 7)
        return {};
    return all;
}

// The picture, or null; what it held and tried in *cost.
QImage baselineDcPicture(const QByteArray& bytes, int parts, DecodeCost* cost)
{
    const ByteView view(bytes);
    const Bytes b = view.data;
    const std::int64_t size = view.size;
    const auto owned = std::make_unique<Picture>(); // its tables are large for a stack
    Picture& pic = *owned;
    if (!readHeaders(view, &pic))
        return {};
    const std::int64_t dataBytes = size - pic.scanStart;
    // Every block takes two bits at least.
    if (dataBytes * 4 < pic.blocks)
        return {};
    const std::int64_t mcus = std::int64_t(pic.mcusWide) * pic.mcusHigh;
    const std::int64_t intervals =
        pic.restartInterval ? (mcus + pic.restartInterval - 1) / pic.restartInterval : 1;
    if (intervals > kMostIntervals)
        return {};
    // Markers the pieces may hold between them: the restarts and one end each.
    std::atomic<std::int64_t> markersLeft = intervals - 1 + kMostParts;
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
        scans[k] = scanMarkers(b, size, starts[k], k + 1 < starts.size() ? starts[k + 1] : size,
                               &markersLeft);
    });

    // The scan ends at the first marker other than a restart: the end of the
    // picture, or the data's end.
    std::int64_t scanEnd = size;
    std::vector<Marker> restarts;
    std::vector<std::int64_t> bases(1, 0);
    for (std::size_t t = 0; t < scans.size() && scanEnd == size; ++t) {
        if (scans[t].tooMany)
            return {};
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
    std::int64_t held = std::int64_t(sizeof(Picture) + restarts.capacity() * sizeof(Marker));
    for (const MarkerScan& scan : scans)
        held += std::int64_t(scan.markers.capacity() * sizeof(Marker));
    for (const Component& c : pic.components) {
        JpegDcPlane plane;
        plane.h = c.frame.h;
        plane.v = c.frame.v;
        plane.quantiser = pic.quantiser[std::size_t(c.frame.quant)];
        const int across = cycle > 1 ? plane.h : 1, down = cycle > 1 ? plane.v : 1;
        plane.stride = pic.mcusWide * across;
        plane.dc.assign(std::size_t(plane.stride) * std::size_t(pic.mcusHigh * down), 0);
        held += std::int64_t(plane.dc.size() * sizeof(std::int16_t));
        planes.push_back(std::move(plane));
    }
    cost->hold(held);
    auto place = [&](std::int64_t mcu, std::size_t phase, int dc) {
        const Phase& p = pic.phases[phase];
        JpegDcPlane& plane = planes[std::size_t(p.component)];
        const int across = cycle > 1 ? plane.h : 1, down = cycle > 1 ? plane.v : 1;
        const std::int64_t x = mcu % pic.mcusWide * across + p.bx;
        const std::int64_t y = mcu / pic.mcusWide * down + p.by;
        plane.dc[std::size_t(y * plane.stride + x)] = std::int16_t(dc);
    };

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
            differencesInParts(pic, view, used, bases, scanEnd, cost);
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
        if (std::int64_t(restarts.size()) + 1 != intervals)
            return {};
        std::atomic<bool> failed = false;
        std::atomic<std::int64_t> blocks = 0;
        const int threads = int(std::min<std::int64_t>(parts, intervals));
        onThreads(threads, [&](int t) {
            for (std::int64_t r = intervals * t / threads; r < intervals * (t + 1) / threads; ++r) {
                const std::int64_t from =
                    r == 0 ? pic.scanStart : restarts[std::size_t(r) - 1].next;
                const std::int64_t to = r + 1 < intervals ? restarts[std::size_t(r)].at : scanEnd;
                BitReader in(view, from, to);
                std::array<int, 4> predictions{};
                const std::int64_t first = r * pic.restartInterval;
                const std::int64_t last = std::min(mcus, first + pic.restartInterval);
                blocks += (last - first) * std::int64_t(cycle); // at most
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
        cost->blocks += blocks;
        if (failed)
            return {};
    }
    return jpegDcBlocksPicture(pic.width, pic.height, planes);
}

} // namespace

QImage jpegBaselineDcPicture(const QByteArray& bytes, int parts, DecodeCost* cost)
{
    DecodeCost spent;
    const QImage picture = baselineDcPicture(bytes, parts, &spent);
    if (cost)
        *cost = spent;
    return picture;
}

} // namespace image
