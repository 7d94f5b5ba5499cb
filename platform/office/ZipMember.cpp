#include "platform/office/ZipMember.h"

#include "platform/office/ZipArchive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

struct FileHandle {
    explicit FileHandle(int d) : fd(d) {}
    ~FileHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd;
};

bool readAt(int fd, std::size_t at, std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(at + done));
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool writeAt(int fd, std::size_t at, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(at + done));
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Moves the bytes first .. last - 1 of a file to start at `to`, through a
// buffer of a megabyte, from the end when they move on so that nothing is
// overwritten before it is read.
bool moveRange(int fd, std::size_t first, std::size_t last, std::size_t to)
{
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    if (to == first || first >= last)
        return true;
    std::string buffer;
    const std::size_t length = last - first;
    for (std::size_t done = 0; done < length;) {
        const std::size_t n = std::min(kPiece, length - done);
        // Moving on: the last pieces first.
        const std::size_t offset = to > first ? length - done - n : done;
        buffer.resize(n);
        if (!readAt(fd, first + offset, buffer) || !writeAt(fd, to + offset, buffer))
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool rewriteZipMember(const std::string& path, const std::string& member,
                      const std::function<std::string(const std::string&)>& change,
                      std::string* error)
{
    // The archive's layout and the member's content, read with the checks of
    // the sheet readers; closed again before the file is written.
    std::vector<ZipArchive::Entry> entries;
    std::size_t target = 0;
    std::size_t dataAt = 0;
    std::size_t centralAt = 0;
    std::size_t endAt = 0;
    std::size_t fileSize = 0;
    std::string content;
    {
        ZipArchive archive;
        if (!archive.open(path))
            return fail(error, archive.error());
        fileSize = std::size_t(archive.size());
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
    if (dataAt + t.compressedSize > ends[target] || endAt < centralAt || endAt > fileSize)
        return fail(error, "damaged member");
    // The member's content, changed and compressed again.
    const std::string changed = change(content);
    std::string repacked;
    if (!deflateRaw(changed, &repacked))
        return fail(error, "cannot compress");
    const auto crc = std::uint32_t(
        crc32(0, reinterpret_cast<const Bytef*>(changed.data()), uInt(changed.size())));

    // Rewritten in place: the members before the changed one stay where they
    // are, the ones after it move by the change of its size, a piece at a
    // time, so that a large workbook is never held in memory.
    const FileHandle file(::open(path.c_str(), O_RDWR));
    if (file.fd < 0)
        return fail(error, "cannot read the file");
    std::string directory(fileSize - centralAt, '\0');
    std::string header(dataAt - targetAt, '\0');
    if (!readAt(file.fd, centralAt, directory) || !readAt(file.fd, targetAt, header))
        return fail(error, "cannot read the file");
    describe(header, 6, crc, repacked.size(), changed.size());
    const std::size_t oldEnd = ends[target];
    const std::size_t newEnd = targetAt + header.size() + repacked.size();
    auto moved = [&](std::size_t at) { return at > targetAt ? at - oldEnd + newEnd : at; };
    if (!moveRange(file.fd, oldEnd, centralAt, newEnd) ||
        !writeAt(file.fd, targetAt, header) ||
        !writeAt(file.fd, targetAt + header.size(), repacked))
        return fail(error, "cannot write the file");

    const std::size_t newCentralAt = moved(centralAt);
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        std::string central = directory.substr(std::size_t(entries[i].centralHeaderOffset) - centralAt,
                                               std::size_t(entries[i].centralHeaderSize));
        put(central, 42, std::uint32_t(moved(std::size_t(entries[i].localHeaderOffset))), 4);
        if (i == target)
            describe(central, 8, crc, repacked.size(), changed.size());
        out += central;
    }
    std::string end = directory.substr(endAt - centralAt);
    put(end, 12, std::uint32_t(out.size()), 4);
    put(end, 16, std::uint32_t(newCentralAt), 4);
    out += end;
    if (!writeAt(file.fd, newCentralAt, out) ||
        ::ftruncate(file.fd, off_t(newCentralAt + out.size())) != 0)
        return fail(error, "cannot write the file");
    return true;
}

} // namespace office
