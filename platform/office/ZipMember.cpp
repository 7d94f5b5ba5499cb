#include "platform/office/ZipMember.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace office
{

namespace
{

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::uint16_t kDataDescriptorFlag = 0x0008;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

std::uint32_t get(const std::string& s, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s[at + std::size_t(i)]);
    return v;
}

void put(std::string& s, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i, v >>= 8)
        s[at + std::size_t(i)] = char(v & 0xFF);
}

bool inflateRaw(const std::string& in, std::size_t size, std::string* out)
{
    out->assign(size, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = uInt(out->size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return result == Z_STREAM_END && z.total_out == size;
}

bool deflateRaw(const std::string& in, std::string* out)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return false;
    out->assign(deflateBound(&z, uLong(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = uInt(out->size());
    const int result = deflate(&z, Z_FINISH);
    out->resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END;
}

bool fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

struct Entry {
    std::size_t central = 0; // offset of its central header
    std::size_t local = 0;   // offset of its local header
    std::size_t end = 0;     // end of its local header, data and descriptor
};

} // namespace

bool rewriteZipMember(const std::string& path, const std::string& member,
                      const std::function<std::string(const std::string&)>& change,
                      std::string* error)
{
    std::string zip;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return fail(error, "cannot read the file");
        zip.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (zip.size() < kEndSize)
        return fail(error, "not a zip file");
    std::size_t endAt = zip.size() - kEndSize;
    while (endAt > 0 && get(zip, endAt, 4) != kEndSignature)
        --endAt;
    if (get(zip, endAt, 4) != kEndSignature)
        return fail(error, "not a zip file");
    const std::size_t count = get(zip, endAt + 10, 2);
    const std::size_t centralAt = get(zip, endAt + 16, 4);
    if (count == 0xFFFF || centralAt == 0xFFFFFFFF || centralAt > endAt)
        return fail(error, "zip64 archives are not supported");

    std::vector<Entry> entries;
    std::size_t target = count;
    for (std::size_t i = 0, at = centralAt; i < count; ++i) {
        if (at + kCentralHeaderSize > endAt || get(zip, at, 4) != kCentralSignature)
            return fail(error, "damaged central directory");
        const std::size_t nameLength = get(zip, at + 28, 2);
        if (zip.compare(at + kCentralHeaderSize, nameLength, member) == 0 &&
            nameLength == member.size())
            target = i;
        entries.push_back({at, get(zip, at + 42, 4), 0});
        at += kCentralHeaderSize + nameLength + get(zip, at + 30, 2) + get(zip, at + 32, 2);
    }
    if (target == count)
        return fail(error, "member not found");
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t next = centralAt;
        for (const Entry& e : entries)
            if (e.local > entries[i].local && e.local < next)
                next = e.local;
        entries[i].end = next;
    }

    // The member's content, changed and compressed again.
    const Entry& t = entries[target];
    const std::uint32_t method = get(zip, t.central + 10, 2);
    const std::size_t packedSize = get(zip, t.central + 20, 4);
    const std::size_t fullSize = get(zip, t.central + 24, 4);
    if (get(zip, t.local, 4) != kLocalSignature)
        return fail(error, "damaged member");
    const std::size_t dataAt =
        t.local + kLocalHeaderSize + get(zip, t.local + 26, 2) + get(zip, t.local + 28, 2);
    if (dataAt + packedSize > t.end || (method != kStored && method != kDeflated))
        return fail(error, "damaged member");
    const std::string packed = zip.substr(dataAt, packedSize);
    std::string content;
    if (method == kStored)
        content = packed;
    else if (!inflateRaw(packed, fullSize, &content))
        return fail(error, "damaged member");
    const std::string changed = change(content);
    std::string repacked;
    if (!deflateRaw(changed, &repacked))
        return fail(error, "cannot compress");
    const auto crc = std::uint32_t(
        crc32(0, reinterpret_cast<const Bytef*>(changed.data()), uInt(changed.size())));

    std::string out;
    out.reserve(zip.size() + repacked.size());
    std::vector<std::size_t> newLocal(count);
    for (std::size_t i = 0; i < count; ++i) {
        newLocal[i] = out.size();
        if (i != target) {
            out.append(zip, entries[i].local, entries[i].end - entries[i].local);
            continue;
        }
        std::string header = zip.substr(t.local, dataAt - t.local);
        put(header, 6, get(header, 6, 2) & ~kDataDescriptorFlag, 2);
        put(header, 8, kDeflated, 2);
        put(header, 14, crc, 4);
        put(header, 18, std::uint32_t(repacked.size()), 4);
        put(header, 22, std::uint32_t(changed.size()), 4);
        out += header;
        out += repacked;
    }
    const std::size_t newCentralAt = out.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = entries[i].central;
        const std::size_t length =
            kCentralHeaderSize + get(zip, at + 28, 2) + get(zip, at + 30, 2) + get(zip, at + 32, 2);
        std::string header = zip.substr(at, length);
        put(header, 42, std::uint32_t(newLocal[i]), 4);
        if (i == target) {
            put(header, 8, get(header, 8, 2) & ~kDataDescriptorFlag, 2);
            put(header, 10, kDeflated, 2);
            put(header, 16, crc, 4);
            put(header, 20, std::uint32_t(repacked.size()), 4);
            put(header, 24, std::uint32_t(changed.size()), 4);
        }
        out += header;
    }
    std::string end = zip.substr(endAt);
    put(end, 12, std::uint32_t(out.size() - newCentralAt), 4);
    put(end, 16, std::uint32_t(newCentralAt), 4);
    out += end;

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.write(out.data(), std::streamsize(out.size())) || !file.flush())
        return fail(error, "cannot write the file");
    return true;
}

} // namespace office
