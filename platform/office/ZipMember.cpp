#include "platform/office/ZipMember.h"

#include "platform/office/ZipArchive.h"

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

constexpr std::uint16_t kDataDescriptorFlag = 0x0008;
constexpr std::uint16_t kDeflated = 8;
// Our own file: no cap below what a zip without zip64 can name.
constexpr std::uint64_t kMaxMemberBytes = 0xFFFFFFFE;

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

// Sets flags, method, crc and sizes of a local (at 6) or central (at 8)
// header: deflated, without a data descriptor.
void describe(std::string& header, std::size_t at, std::uint32_t crc, std::size_t packed,
              std::size_t full)
{
    put(header, at, get(header, at, 2) & ~kDataDescriptorFlag, 2);
    put(header, at + 2, kDeflated, 2);
    put(header, at + 8, crc, 4);
    put(header, at + 12, std::uint32_t(packed), 4);
    put(header, at + 16, std::uint32_t(full), 4);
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

bool fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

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

    // The archive's layout and the member's content, read with the checks of
    // the sheet readers; closed again before the file is written.
    std::vector<ZipArchive::Entry> entries;
    std::size_t target = 0;
    std::size_t dataAt = 0;
    std::size_t centralAt = 0;
    std::size_t endAt = 0;
    std::string content;
    {
        ZipArchive archive;
        if (!archive.open(path))
            return fail(error, archive.error());
        if (archive.size() != zip.size())
            return fail(error, "cannot read the file");
        entries = archive.entries();
        centralAt = std::size_t(archive.directoryOffset());
        endAt = std::size_t(archive.endRecordOffset());
        const ZipArchive::Entry* found = archive.find(member);
        if (!found)
            return fail(error, "member not found");
        target = std::size_t(found - archive.entries().data());
        std::uint64_t offset = 0;
        if (!archive.dataOffset(*found, &offset) ||
            !archive.read(*found, kMaxMemberBytes, &content))
            return fail(error, archive.error());
        dataAt = std::size_t(offset);
    }
    const std::size_t count = entries.size();

    // Each member's local part runs up to the next one, or to the directory.
    std::vector<std::size_t> ends(count, centralAt);
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].localHeaderOffset >= centralAt)
            return fail(error, "damaged zip directory");
        for (const ZipArchive::Entry& e : entries)
            if (e.localHeaderOffset > entries[i].localHeaderOffset && e.localHeaderOffset < ends[i])
                ends[i] = std::size_t(e.localHeaderOffset);
    }
    const ZipArchive::Entry& t = entries[target];
    const std::size_t targetAt = std::size_t(t.localHeaderOffset);
    if (dataAt + t.compressedSize > ends[target])
        return fail(error, "damaged member");

    // The member's content, changed and compressed again.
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
        const std::size_t at = std::size_t(entries[i].localHeaderOffset);
        if (i != target) {
            out.append(zip, at, ends[i] - at);
            continue;
        }
        std::string header = zip.substr(targetAt, dataAt - targetAt);
        describe(header, 6, crc, repacked.size(), changed.size());
        out += header;
        out += repacked;
    }
    const std::size_t newCentralAt = out.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::string header = zip.substr(std::size_t(entries[i].centralHeaderOffset),
                                        std::size_t(entries[i].centralHeaderSize));
        put(header, 42, std::uint32_t(newLocal[i]), 4);
        if (i == target)
            describe(header, 8, crc, repacked.size(), changed.size());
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
