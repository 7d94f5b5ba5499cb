/*
 * Builds an eighth-size picture of a progressive JPEG from its first DC scans alone, and cuts such
 * a file down to its DC scans. jpegDcPicture walks the segments, gathering quantisation and
 * Huffman tables, the restart interval and one progressive frame, and gives each component a DC
 * plane. It hands every first DC scan to readDcScan, which sums the differences into predictions
 * and stores them shifted into place. The walk stops at the end marker or at the first scan that
 * is not a first DC scan, and by then every component must have its DC. jpegDcScans copies the
 * bytes before the first AC scan and appends an end marker.
 */
#include "platform/image/JpegDcPicture.h"

#include "platform/image/PictureLimits.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace image
{

namespace
{

// A first DC scan of `scan` (components of the frame) with their tables,
// from the entropy-coded data at `from`; false on data that is not as
// expected. Sets *end to the first marker after it other than a restart.
bool readDcScan(const ByteView& b, std::int64_t from, const Frame& frame,
                const std::vector<std::size_t>& scan, const std::vector<const Huffman*>& tables,
                int shift, unsigned restartInterval, std::vector<JpegDcPlane>* planes,
                DecodeCost* cost, std::int64_t* end)
{
    const bool interleaved = scan.size() > 1;
    // One unit: an MCU of an interleaved scan, a block of a single-component one.
    const FrameComponent& only = frame.components[scan.front()];
    // A single-component scan covers only that component's own samples, rounded up to whole
    // blocks. Width 100 with h 1 and hMax 2 gives 50 samples and so 7 blocks across.
    const std::int64_t unitsWide =
        interleaved ? frame.mcusWide()
                    : ((std::int64_t(frame.width) * only.h + frame.hMax - 1) / frame.hMax + 7) / 8;
    const std::int64_t unitsHigh =
        interleaved ? frame.mcusHigh()
                    : ((std::int64_t(frame.height) * only.v + frame.vMax - 1) / frame.vMax + 7) / 8;
    // Each restart interval gets its own BitReader ending where nextMarker finds the next marker.
    std::int64_t intervalEnd = nextMarker(b, from);
    BitReader in(b, from, intervalEnd);
    std::vector<int> predictions(scan.size(), 0);
    unsigned sinceRestart = 0;
    // A prediction past this, shifted into place, would pass kMostDc.
    const int most = kMostDc >> shift;
    for (std::int64_t uy = 0; uy < unitsHigh; ++uy)
        for (std::int64_t ux = 0; ux < unitsWide; ++ux) {
            // After restartInterval units the data must sit at a restart marker. Reading then
            // resumes after its two bytes, with every prediction back at 0.
            if (restartInterval > 0 && sinceRestart == restartInterval) {
                const unsigned marker = b.at(intervalEnd + 1);
                if (intervalEnd >= b.size || marker < 0xD0 || marker > 0xD7)
                    return false;
                from = intervalEnd + 2;
                intervalEnd = nextMarker(b, from);
                in = BitReader(b, from, intervalEnd);
                std::fill(predictions.begin(), predictions.end(), 0);
                sinceRestart = 0;
            }
            // The count is raised after the check, so a marker is looked for only before a further
            // unit, never after the last one.
            ++sinceRestart;
            for (std::size_t s = 0; s < scan.size(); ++s) {
                const FrameComponent& c = frame.components[scan[s]];
                JpegDcPlane& plane = (*planes)[scan[s]];
                // In an interleaved MCU each component has h × v blocks in raster order; a
                // single-component unit is one block.
                const int blocksWide = interleaved ? c.h : 1;
                const int blocksHigh = interleaved ? c.v : 1;
                for (int by = 0; by < blocksHigh; ++by)
                    for (int bx = 0; bx < blocksWide; ++bx) {
                        ++cost->blocks;
                        int difference = 0;
                        // The overrun check refuses a difference whose bits ran past the
                        // interval's end.
                        if (!decodeDcDifference(in, *tables[s], &difference) || in.overrun())
                            return false;
                        predictions[s] += difference;
                        if (std::abs(predictions[s]) > most)
                            return false;
                        const std::int64_t x = interleaved ? ux * c.h + bx : ux;
                        const std::int64_t y = interleaved ? uy * c.v + by : uy;
                        // The value is stored shifted by the approximation's low bit: prediction 5
                        // with shift 1 stores 10.
                        plane.dc[std::size_t(y * plane.stride + x)] =
                            std::int16_t(predictions[s] * (1 << shift));
                    }
            }
        }
    *end = entropyEnd(b, intervalEnd);
    return true;
}

} // namespace

// spent gathers the bytes held and the blocks decoded; *cost receives it on every return, refusals
// included.
QImage jpegDcPicture(const QByteArray& bytes, DecodeCost* cost)
{
    DecodeCost spent;
    const ByteView b(bytes);
    if (b.be16(0) != 0xFFD8)
        return {};
    std::array<int, 4> quant{};
    std::array<bool, 4> hasQuant{};
    auto tables = std::make_unique<HuffmanTables>();
    Frame frame;
    bool haveFrame = false;
    std::vector<JpegDcPlane> planes;
    std::vector<bool> hasDc;
    unsigned restartInterval = 0;
    std::int64_t i = 2;
    Segment segment;
    auto refused = [&] {
        if (cost)
            *cost = spent;
        return QImage();
    };
    // hold is first given the tables alone, then the tables plus every DC plane once the frame is
    // known.
    spent.hold(sizeof(HuffmanTables));
    while (nextSegment(b, &i, &segment)) {
        const unsigned marker = segment.marker;
        // The end of image only ends the walk; whether each component got its DC is checked after
        // the loop.
        if (marker == 0xD9)
            break;
        if (marker == 0xDB && !readQuantisation(b, segment, &quant, &hasQuant))
            return refused();
        if (marker == 0xC4 && !readHuffmanTables(b, segment, tables.get()))
            return refused();
        if (marker == 0xDD) {
            if (segment.end - segment.body != 2)
                return refused();
            restartInterval = b.be16(segment.body);
        }
        // A second start of image, or a restart marker between segments, is also refused.
        if (marker == 0xEE || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            return refused(); // Adobe colour transforms are left to the full decoder
        if (isFrameMarker(marker)) {
            // One frame header only, progressive, 8-bit, grey or YCbCr.
            if (haveFrame || marker != 0xC2 || !readFrame(b, segment, &frame) ||
                frame.precision != 8 ||
                (frame.components.size() != 1 && frame.components.size() != 3) ||
                std::int64_t(frame.width) * frame.height > kMostPixels)
                return refused();
            haveFrame = true;
            // Every block's DC takes a bit of the file at least.
            std::int64_t blocks = 0;
            for (const FrameComponent& c : frame.components)
                blocks += frame.blocksWide(c) * frame.blocksHigh(c);
            // Since each block needs at least one bit, a 1,000-byte file admits at most 8,000
            // blocks across all components.
            if (blocks > 8 * b.size)
                return refused();
            for (const FrameComponent& c : frame.components) {
                JpegDcPlane& plane = planes.emplace_back();
                plane.h = c.h;
                plane.v = c.v;
                // The stride is the component's full block width, and both kinds of scan index the
                // plane as y * stride + x.
                plane.stride = int(frame.blocksWide(c));
                plane.dc.assign(std::size_t(frame.blocksWide(c) * frame.blocksHigh(c)), 0);
            }
            hasDc.assign(frame.components.size(), false);
            spent.hold(sizeof(HuffmanTables) + blocks * std::int64_t(sizeof(std::int16_t)));
        }
        if (marker != 0xDA)
            continue;
        // A scan: only first DC scans are read; the first other one ends the reading.
        const std::int64_t at = segment.body;
        const unsigned inScan = b.at(at);
        // A scan header is the count, two bytes per component, then three bytes for spectral
        // start, spectral end and approximation, giving 4 + 2n bytes (10 for three components).
        if (!haveFrame || inScan < 1 || inScan > frame.components.size() ||
            segment.end - at != 4 + 2 * std::int64_t(inScan))
            return refused();
        const std::int64_t after = at + 1 + 2 * std::int64_t(inScan);
        const unsigned spectralStart = b.at(after), spectralEnd = b.at(after + 1);
        const unsigned approximation = b.at(after + 2);
        // An AC scan or a DC refinement ends the reading without refusal; only a first DC scan,
        // with start 0 and high approximation 0, is decoded.
        if (spectralStart != 0 || (approximation >> 4) != 0)
            break;
        // A DC scan of a progressive frame must also end at coefficient 0.
        if (spectralEnd != 0)
            return refused();
        std::vector<std::size_t> scan;
        std::vector<const Huffman*> scanTables;
        for (unsigned s = 0; s < inScan; ++s) {
            const unsigned id = b.at(at + 1 + 2 * s);
            const auto found = std::find_if(frame.components.begin(), frame.components.end(),
                                            [id](const FrameComponent& c) { return c.id == id; });
            // Only the high nibble, the DC table, is used; the AC table of a DC scan is not read.
            const unsigned table = b.at(at + 2 + 2 * s) >> 4;
            if (found == frame.components.end() || table > 3 || !tables->dc[table].present)
                return refused();
            scan.push_back(std::size_t(found - frame.components.begin()));
            scanTables.push_back(&tables->dc[table]);
        }
        // The approximation's low bit is the shift. On success, i moves to the first marker after
        // the data other than a restart, so the walk resumes there.
        if (!readDcScan(b, segment.end, frame, scan, scanTables, int(approximation & 15),
                        restartInterval, &planes, &spent, &i))
            return refused();
        for (const std::size_t s : scan)
            hasDc[s] = true;
    }
    // With no frame hasDc is empty, so haveFrame must be checked on its own.
    if (!haveFrame || !std::all_of(hasDc.begin(), hasDc.end(), [](bool has) { return has; }))
        return refused();
    // Quantisers are taken only now, so a table defined after the frame header still counts.
    for (std::size_t c = 0; c < planes.size(); ++c)
        planes[c].quantiser = quant[std::size_t(frame.components[c].quant)];
    if (cost)
        *cost = spent;
    return jpegDcBlocksPicture(frame.width, frame.height, planes);
}

// Returns the file cut just before its first AC scan, with an end marker appended. It is empty for
// a non-progressive file, for a file whose first AC scan comes before every component has a DC
// scan, and for a file that ends first.
QByteArray jpegDcScans(const QByteArray& bytes)
{
    const ByteView b(bytes);
    if (b.be16(0) != 0xFFD8)
        return {};
    bool progressive = false;
    std::vector<unsigned> components, withDc;
    std::int64_t i = 2;
    Segment segment;
    while (nextSegment(b, &i, &segment)) {
        const unsigned marker = segment.marker;
        if (marker == 0xD9)
            return {};
        if (isFrameMarker(marker)) {
            Frame frame;
            // A second frame, or any frame other than progressive Huffman, gives an empty result.
            if (progressive || marker != 0xC2 || !readFrame(b, segment, &frame))
                return {};
            progressive = true;
            for (const FrameComponent& c : frame.components)
                components.push_back(c.id);
        } else if (marker == 0xDA) {
            if (!progressive)
                return {};
            const unsigned n = b.at(segment.body);
            // The byte after the component list is the spectral start, and above 0 means an AC
            // scan. DC refinement scans start at 0 and so count as DC here.
            if (b.at(segment.body + 1 + 2 * n) > 0) {
                // An AC scan: the cut falls here once every DC is in.
                for (const unsigned c : components)
                    if (std::find(withDc.begin(), withDc.end(), c) == withDc.end())
                        return {};
                // The cut keeps the bytes before segment.at and ends them with the end-of-image
                // marker FF D9.
                QByteArray cut = bytes.left(segment.at);
                cut.append("\xFF\xD9", 2);
                return cut;
            }
            // Ids may repeat here; only whether an id is present is ever tested.
            for (unsigned c = 0; c < n; ++c)
                withDc.push_back(b.at(segment.body + 1 + 2 * c));
            // The scan's entropy-coded data is stepped over so the walk resumes at the following
            // marker.
            i = entropyEnd(b, segment.end);
        }
    }
    return {};
}

} // namespace image
