/*
 * Reads a zip file's central directory into a list of entries and inflates one entry at a time,
 * either all at once through a sink callback or pulled piece by piece through EntryStream. open()
 * finds the end record in the file's tail, checks the directory's place against the file size, and
 * parses each central header. A read then finds the entry's data through its local header. Both
 * read paths count inflated bytes as they come, refuse any past the directory's claimed size, and
 * check the total size and CRC-32 at the end. Failures land in the archive's single error string,
 * which EntryStream also writes.
 */
#include "platform/office/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace office
{

namespace
{

// Signatures of the end record, central headers and local headers, compared as the little-endian
// values u32 returns.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kMaxEntries = 100000;
// A marker told apart by its address alone: read() compares the pointer and never reads its
// contents.
constexpr const char* kStopped = "\x01";

std::uint16_t u16(const unsigned char* p)
{
    // Little-endian: bytes 0x50 0x4b give 0x4b50.
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t u32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

} // namespace

ZipArchive::~ZipArchive()
{
    if (m_file)
        std::fclose(m_file);
}

// Gigabytes only when exact, else megabytes (rounded down) from 1 MB up, else kilobytes: 1.5 GB
// gives "1536MB", 3000 bytes gives "2KB".
std::string sizeInWords(std::uint64_t bytes)
{
    if (bytes >= (1ULL << 30) && bytes % (1ULL << 30) == 0)
        return std::to_string(bytes >> 30) + "GB";
    if (bytes >= (1ULL << 20))
        return std::to_string(bytes >> 20) + "MB";
    return std::to_string(bytes >> 10) + "KB";
}

bool ZipArchive::fail(const std::string& why)
{
    m_error = why;
    return false;
}

bool ZipArchive::readAt(std::uint64_t offset, void* buffer, std::size_t length)
{
    // Written as length > m_size - offset so that offset + length cannot wrap. Each call moves the
    // shared file position.
    if (offset > m_size || length > m_size - offset)
        return false;
    return fseeko(m_file, off_t(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, length, m_file) == length;
}

bool ZipArchive::open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file)
        return fail("无法打开文件");
    if (fseeko(m_file, 0, SEEK_END) != 0)
        return fail("无法读取文件");
    m_size = std::uint64_t(ftello(m_file));
    if (m_size < kEndSize)
        return fail("不是zip压缩文件");

    // The end record lies within the last 22 + 65535 bytes (its comment).
    const std::uint64_t tailSize = std::min<std::uint64_t>(m_size, kEndSize + 65535);
    std::vector<unsigned char> tail(tailSize);
    if (!readAt(m_size - tailSize, tail.data(), tail.size()))
        return fail("无法读取文件");
    // The scan starts one past the last place a whole 22-byte record fits, because the loop
    // decrements before testing, and goes backwards so the record nearest the end wins. A 22-byte
    // tail gives at = 1 and one test at 0.
    std::size_t at = tail.size() - kEndSize + 1;
    const unsigned char* end = nullptr;
    while (at-- > 0)
        if (u32(&tail[at]) == kEndSignature) {
            end = &tail[at];
            break;
        }
    if (!end)
        return fail("找不到zip目录，文件不完整或已损坏");
    // End record fields: the total entry count at 10, the directory size at 12 and the directory
    // offset at 16.
    const std::uint16_t count = u16(end + 10);
    const std::uint32_t directorySize = u32(end + 12);
    const std::uint32_t directoryOffset = u32(end + 16);
    // All-ones values mean the real ones are kept in a zip64 record.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return fail("不支持zip64压缩格式");
    // Summed as 64 bits so that offset + size cannot wrap.
    if (std::uint64_t(directoryOffset) + directorySize > m_size || count > kMaxEntries)
        return fail("zip目录已损坏");
    std::vector<unsigned char> directory(directorySize);
    if (!readAt(directoryOffset, directory.data(), directory.size()))
        return fail("无法读取zip目录");
    m_directoryOffset = directoryOffset;
    // The end record's file offset, found from its place in the tail buffer.
    m_endRecordOffset = m_size - tailSize + std::uint64_t(end - tail.data());

    std::size_t p = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Each central header is 46 fixed bytes plus name, extra field and comment. The checks
        // before each read keep h inside the directory buffer.
        if (p + 46 > directory.size() || u32(&directory[p]) != kCentralSignature)
            return fail("zip目录已损坏");
        const unsigned char* h = &directory[p];
        Entry entry;
        entry.method = u16(h + 10);
        entry.crc = u32(h + 16);
        entry.compressedSize = u32(h + 20);
        entry.uncompressedSize = u32(h + 24);
        const std::size_t nameLength = u16(h + 28);
        const std::size_t extraLength = u16(h + 30);
        const std::size_t commentLength = u16(h + 32);
        entry.localHeaderOffset = u32(h + 42);
        if (p + 46 + nameLength + extraLength + commentLength > directory.size())
            return fail("zip目录已损坏");
        entry.name.assign(reinterpret_cast<const char*>(h + 46), nameLength);
        // An absolute file offset, not one within the directory.
        entry.centralHeaderOffset = directoryOffset + p;
        entry.centralHeaderSize = 46 + nameLength + extraLength + commentLength;
        p += entry.centralHeaderSize;
        if (entry.compressedSize == 0xFFFFFFFF || entry.uncompressedSize == 0xFFFFFFFF ||
            entry.localHeaderOffset == 0xFFFFFFFF)
            return fail("不支持zip64压缩格式");
        m_entries.push_back(std::move(entry));
    }
    return true;
}

const ZipArchive::Entry* ZipArchive::find(const std::string& name) const
{
    for (const Entry& entry : m_entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

bool ZipArchive::dataOffset(const Entry& entry, std::uint64_t* offset)
{
    unsigned char local[30];
    if (!readAt(entry.localHeaderOffset, local, sizeof local) || u32(local) != kLocalSignature)
        return fail("压缩项" + entry.name + "已损坏");
    *offset = entry.localHeaderOffset + 30 + u16(local + 26) + u16(local + 28);
    if (*offset > m_size || entry.compressedSize > m_size - *offset)
        return fail("压缩项" + entry.name + "已损坏");
    return true;
}

bool ZipArchive::read(const Entry& entry, std::uint64_t limit, std::string* out)
{
    if (out)
        out->clear();
    const bool ok = read(entry, limit, [out](const char* data, std::size_t size) {
        if (out)
            out->append(data, size);
        return true;
    });
    // Partial data is dropped, so a caller sees all of the entry or nothing.
    if (!ok && out)
        out->clear();
    return ok;
}

bool ZipArchive::read(const Entry& entry, std::uint64_t limit,
                      const std::function<bool(const char*, std::size_t)>& sink)
{
    // Refused by the claimed size before anything is inflated. The real count is checked while
    // inflating.
    if (entry.uncompressedSize > limit)
        return fail("文件中的" + entry.name + "太大（解压后超过" + sizeInWords(limit) + "）");
    std::uint64_t dataAt = 0;
    if (!dataOffset(entry, &dataAt))
        return false;
    if (entry.method != 0 && entry.method != 8)
        return fail("压缩项" + entry.name + "的压缩方式无法识别");

    z_stream z{};
    // Negative window bits select raw deflate with no zlib header, as zip stores it.
    if (entry.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return fail("无法解压");
    std::uint64_t produced = 0;
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t remaining = entry.compressedSize;
    std::vector<unsigned char> input(64 * 1024);
    std::vector<unsigned char> output(256 * 1024);
    if (fseeko(m_file, off_t(dataAt), SEEK_SET) != 0)
        return fail("无法读取压缩项" + entry.name);
    // An empty stored entry needs no reads, so the loop is skipped.
    bool ended = entry.method == 0 && remaining == 0;
    // A fixed reason, kept as a pointer: no string copies in the loop.
    const char* why = nullptr;
    while (!ended && !why) {
        // At most 64 KB of compressed input per pass, never past the entry's compressed bytes.
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(remaining, input.size()));
        if (chunk == 0 && entry.method == 0)
            break;
        if (chunk > 0 && std::fread(input.data(), 1, chunk, m_file) != chunk) {
            why = "无法读取";
            break;
        }
        remaining -= chunk;
        if (entry.method == 0) {
            produced += chunk;
            if (produced > entry.uncompressedSize)
                why = "解压后的数据多于zip目录所记";
            else if (!sink(reinterpret_cast<const char*>(input.data()), chunk))
                why = kStopped;
            crc = crc32(crc, input.data(), uInt(chunk));
            ended = remaining == 0;
            continue;
        }
        z.next_in = input.data();
        z.avail_in = uInt(chunk);
        // One input chunk is drained into the 256 KB output buffer. The loop repeats while input
        // is left or the output filled up completely, since more may then be pending.
        do {
            z.next_out = output.data();
            z.avail_out = uInt(output.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR with all input taken only means no progress; it is not damage.
            if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z.avail_in == 0)) {
                why = "压缩数据已损坏";
                break;
            }
            const std::size_t n = output.size() - z.avail_out;
            // Counted as it comes: never more than the directory claims,
            // which was checked against the limit.
            produced += n;
            if (produced > entry.uncompressedSize) {
                why = "解压后的数据多于zip目录所记";
                break;
            }
            if (!sink(reinterpret_cast<const char*>(output.data()), n)) {
                why = kStopped;
                break;
            }
            crc = crc32(crc, output.data(), uInt(n));
            if (rc == Z_STREAM_END) {
                ended = true;
                break;
            }
            // With no output and no input left, the next chunk is needed.
            if (n == 0 && z.avail_in == 0)
                break;
        } while (z.avail_in > 0 || z.avail_out == 0);
        // Every compressed byte was read but the deflate stream never ended: the data is cut
        // short.
        if (!ended && remaining == 0 && !why)
            why = "压缩数据不完整";
    }
    if (entry.method == 8)
        inflateEnd(&z);
    // The size and CRC checks run only when nothing else failed first.
    if (!why && produced != entry.uncompressedSize)
        why = "解压后的大小与zip目录所记不符";
    if (!why && crc != entry.crc)
        why = "校验值（CRC）不符，文件已损坏";
    // A stop by the sink returns false without touching m_error.
    if (why == kStopped)
        return false; // the sink has its own reason
    if (why)
        return fail("压缩项" + entry.name + "：" + why);
    return true;
}

// Failures here only set m_failed (through fail()), so the first read() returns -1.
ZipArchive::EntryStream::EntryStream(ZipArchive& zip, const Entry& entry, std::uint64_t limit)
    : m_zip(zip), m_entry(entry), m_input(64 * 1024)
{
    m_crc = crc32(0, nullptr, 0);
    if (entry.uncompressedSize > limit) {
        fail("文件中的" + entry.name + "太大（解压后超过" + sizeInWords(limit) + "）");
        return;
    }
    // dataOffset() has already set the archive's error, so only the flag is set.
    if (!zip.dataOffset(entry, &m_next)) {
        m_failed = true;
        return;
    }
    if (entry.method != 0 && entry.method != 8) {
        fail("压缩项" + entry.name + "的压缩方式无法识别");
        return;
    }
    m_remaining = entry.compressedSize;
    if (entry.method == 8) {
        // Kept as void* so that the header needs no zlib. The destructor ends and frees it.
        auto* z = new z_stream{};
        m_inflater = z;
        if (inflateInit2(z, -MAX_WBITS) != Z_OK)
            fail("无法解压");
    }
}

ZipArchive::EntryStream::~EntryStream()
{
    if (auto* z = static_cast<z_stream*>(m_inflater)) {
        inflateEnd(z);
        delete z;
    }
}

bool ZipArchive::EntryStream::fail(const std::string& why)
{
    m_failed = true;
    // The entry name is prefixed unless the message already starts with one of this file's entry
    // or size prefixes, or is the inflate-init message. A bare read failure thus gains the
    // entry-name prefix.
    return m_zip.fail(why.rfind("压缩项", 0) == 0 || why.rfind("文件中的", 0) == 0 ||
                              why == "无法解压"
                          ? why
                          : "压缩项" + m_entry.name + "：" + why);
}

long long ZipArchive::EntryStream::read(char* out, std::size_t size)
{
    if (m_failed)
        return -1;
    auto* z = static_cast<z_stream*>(m_inflater);
    std::size_t got = 0;
    // Loops until it has produced at least one byte or reached the end. It returns 0 only at the
    // end.
    while (got == 0 && !m_ended && size > 0) {
        auto fill = [this]() -> std::size_t {
            const std::size_t chunk =
                std::size_t(std::min<std::uint64_t>(m_remaining, m_input.size()));
            // Seeks before every fill because the FILE and its position are shared with the
            // archive's other reads.
            if (fseeko(m_zip.m_file, off_t(m_next), SEEK_SET) != 0 ||
                std::fread(m_input.data(), 1, chunk, m_zip.m_file) != chunk)
                return 0;
            m_next += chunk;
            m_remaining -= chunk;
            return chunk;
        };
        if (!z) { // stored: the bytes are the data
            if (m_inputAt == m_inputEnd) {
                if (m_remaining == 0) {
                    m_ended = true;
                    break;
                }
                m_inputAt = 0;
                m_inputEnd = fill();
                if (m_inputEnd == 0)
                    return fail("无法读取"), -1;
            }
            // Stored data is copied straight from what is left of the buffered input.
            got = std::min(size, m_inputEnd - m_inputAt);
            std::memcpy(out, m_input.data() + m_inputAt, got);
            m_inputAt += got;
        } else {
            if (z->avail_in == 0 && m_remaining > 0) {
                const std::size_t chunk = fill();
                if (chunk == 0)
                    return fail("无法读取"), -1;
                z->next_in = m_input.data();
                z->avail_in = uInt(chunk);
            }
            // Capped at 2^30 because avail_out is a uInt.
            const std::size_t room = std::min<std::size_t>(size, 1 << 30);
            z->next_out = reinterpret_cast<unsigned char*>(out);
            z->avail_out = uInt(room);
            const int rc = inflate(z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z->avail_in == 0))
                return fail("压缩数据已损坏"), -1;
            got = room - z->avail_out;
            if (rc == Z_STREAM_END)
                m_ended = true;
            else if (got == 0 && z->avail_in == 0 && m_remaining == 0)
                return fail("压缩数据不完整"), -1;
        }
        m_produced += got;
        if (m_produced > m_entry.uncompressedSize)
            return fail("解压后的数据多于zip目录所记"), -1;
        m_crc = crc32(m_crc, reinterpret_cast<const unsigned char*>(out), uInt(got));
    }
    // The call that reaches the end still returns its bytes. The next call, with got still 0, runs
    // these size and CRC checks before reporting the end.
    if (m_ended && got == 0) {
        if (m_produced != m_entry.uncompressedSize)
            return fail("解压后的大小与zip目录所记不符"), -1;
        if (m_crc != m_entry.crc)
            return fail("校验值（CRC）不符，文件已损坏"), -1;
    }
    return (long long)got;
}

} // namespace office
