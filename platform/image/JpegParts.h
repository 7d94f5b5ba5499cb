#pragma once

// What the JPEG readers share: bounded byte access, the walk over the
// header's marker segments, the frame header, Huffman and quantisation
// tables, the bit reader of entropy-coded data, and the eighth-size picture
// made from DC coefficients.

#include <QByteArray>
#include <QImage>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace image
{

// What a reader spent on one picture: the most bytes it held at once in its
// own buffers (the picture it returns not counted) and the blocks it tried
// to decode.
struct DecodeCost {
    std::int64_t bytes = 0;
    std::int64_t blocks = 0;

    void hold(std::int64_t now)
    {
        if (now > bytes)
            bytes = now;
    }
};

// A file's bytes; reads outside it give 0.
struct ByteView {
    const unsigned char* data = nullptr;
    std::int64_t size = 0;

    explicit ByteView(const QByteArray& bytes)
        : data(reinterpret_cast<const unsigned char*>(bytes.constData())), size(bytes.size())
    {
    }
    unsigned at(std::int64_t i) const { return i >= 0 && i < size ? data[i] : 0; }
    unsigned be16(std::int64_t i) const { return at(i) << 8 | at(i + 1); }
};

// One marker segment of the header: its marker, where its body (after the
// length) begins and where the segment ends. Markers without a length (the
// start and end of the picture) have body == end.
struct Segment {
    unsigned marker = 0;
    std::int64_t at = 0;
    std::int64_t body = 0;
    std::int64_t end = 0;
};

// The segment at *i (fill bytes skipped), and *i moved past it; false where
// no whole segment is there. After a scan header the caller moves *i past
// the entropy-coded data itself.
bool nextSegment(const ByteView& b, std::int64_t* i, Segment* segment);

// Whether a marker starts a frame (any coding).
bool isFrameMarker(unsigned marker);

struct FrameComponent {
    unsigned id = 0;
    int h = 1, v = 1; // sampling factors, 1 to 4
    int quant = 0;    // quantisation table, 0 to 3
};

// A frame header: sizes, precision and components, each component's id
// once; false for one that is cut, empty or out of range.
struct Frame {
    unsigned marker = 0;
    int precision = 8;
    int width = 0, height = 0;
    int hMax = 1, vMax = 1;
    std::vector<FrameComponent> components;

    // Blocks of a component, padded to whole MCUs of an interleaved scan.
    std::int64_t blocksWide(const FrameComponent& c) const;
    std::int64_t blocksHigh(const FrameComponent& c) const;
    std::int64_t mcusWide() const { return (width + 8 * hMax - 1) / (8 * hMax); }
    std::int64_t mcusHigh() const { return (height + 8 * vMax - 1) / (8 * vMax); }
};
bool readFrame(const ByteView& b, const Segment& segment, Frame* frame);

inline constexpr int kLookupBits = 9;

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

struct HuffmanTables {
    std::array<Huffman, 4> dc, ac;
};

// The tables of a DHT segment; false for one that is cut or not a prefix code.
bool readHuffmanTables(const ByteView& b, const Segment& segment, HuffmanTables* tables);

// The DC steps of a DQT segment's tables; false for one that is cut.
bool readQuantisation(const ByteView& b, const Segment& segment, std::array<int, 4>* dcStep,
                      std::array<bool, 4>* present);

// The bits of entropy-coded data from a byte on, stuffed zero bytes taken
// out, most significant first; past its end it reads zero bytes. Positions
// count the bits before, stuffing taken out, from `base` bytes on.
struct BitReader {
    const unsigned char* p = nullptr;
    const unsigned char* end = nullptr;
    std::uint64_t buffer = 0;
    int bits = 0;
    std::int64_t loaded = 0; // bytes taken into the buffer, those past the end too
    std::int64_t zeros = 0;  // of them, past the end
    std::int64_t base = 0;

    BitReader() = default;
    BitReader(const ByteView& b, std::int64_t from, std::int64_t to, std::int64_t base = 0);

    void refill();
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

inline void BitReader::refill()
{
    if (bits > 56)
        return;
    if (std::endian::native == std::endian::little && end - p >= 8) {
        // Eight bytes without a 0xFF go in at once; the bits of a byte taken
        // in part are what the next refill puts there again.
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

// A DC difference: its size category's code, then that many bits; false on
// a code the table does not have or a size past 11.
inline bool decodeDcDifference(BitReader& in, const Huffman& table, int* difference)
{
    in.refill();
    const int size = decodeSymbol(in, table);
    if (size < 0 || size > 11)
        return false;
    int value = 0;
    if (size > 0) {
        value = int(in.peek(size));
        in.skip(size);
        if (value < (1 << (size - 1)))
            value -= (1 << size) - 1;
    }
    *difference = value;
    return true;
}

// Where the entropy-coded data from i on ends: at the first marker other
// than a restart (or at the file's end).
std::int64_t entropyEnd(const ByteView& b, std::int64_t i);

// Where the restart interval from i on ends: at the next marker.
std::int64_t nextMarker(const ByteView& b, std::int64_t i);

// DC coefficients of 8-bit samples stay well within this; a larger one,
// times a 16-bit quantiser, would overflow.
inline constexpr int kMostDc = 32767;

// One component's DC coefficients, block by block in rows of `stride`.
struct JpegDcPlane {
    int h = 1, v = 1;  // sampling factors
    int quantiser = 1; // the DC step of its quantisation table
    int stride = 0;
    std::vector<std::int16_t> dc;
};

// The eighth-size picture of a `width` x `height` JPEG whose components'
// DC coefficients are `planes` (1: grey, 3: YCbCr), each pixel its block's
// mean, rounded as both DC readers show it.
QImage jpegDcBlocksPicture(int width, int height, const std::vector<JpegDcPlane>& planes);

} // namespace image
