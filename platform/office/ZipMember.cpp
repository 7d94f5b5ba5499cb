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

bool rewriteZipMembers(const std::string& path, const std::vector<ZipMemberChange>& changes,
                       std::string* error)
{
    // A changed member: where its local part lies and what replaces it.
    struct Target {
        std::size_t entry = 0;
        std::size_t at = 0;  // its local header
        std::size_t end = 0; // of its local part (data and any descriptor)
        std::size_t dataAt = 0;
        std::string header;
        std::string packed;
        std::uint32_t crc = 0;
        std::size_t full = 0;
    };
    // The archive's layout and the members' contents, read with the checks of
    // the sheet readers; closed again before the file is written.
    std::vector<ZipArchive::Entry> entries;
    std::vector<Target> targets;
    std::size_t centralAt = 0;
    std::size_t endAt = 0;
    std::size_t fileSize = 0;
    {
        ZipArchive archive;
        if (!archive.open(path))
            return fail(error, archive.error());
        fileSize = std::size_t(archive.size());
        entries = archive.entries();
        centralAt = std::size_t(archive.directoryOffset());
        endAt = std::size_t(archive.endRecordOffset());
        for (const ZipMemberChange& c : changes) {
            const ZipArchive::Entry* found = archive.find(c.member);
            if (!found)
                return fail(error, "member not found");
            Target t;
            t.entry = std::size_t(found - archive.entries().data());
            for (const Target& other : targets)
                if (other.entry == t.entry)
                    return fail(error, "member named twice");
            std::uint64_t offset = 0;
            std::string content;
            if (!archive.dataOffset(*found, &offset) ||
                !archive.read(*found, kMaxMemberBytes, &content))
                return fail(error, archive.error());
            t.dataAt = std::size_t(offset);
            // The member's content, changed and compressed again.
            const std::string changed = c.change(content);
            if (!deflateRaw(changed, &t.packed))
                return fail(error, "cannot compress");
            t.crc = std::uint32_t(
                crc32(0, reinterpret_cast<const Bytef*>(changed.data()), uInt(changed.size())));
            t.full = changed.size();
            targets.push_back(std::move(t));
        }
    }
    if (targets.empty())
        return true;
    // Each member's local part runs up to the next one, or to the directory.
    std::vector<std::size_t> ends(entries.size(), centralAt);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].localHeaderOffset >= centralAt)
            return fail(error, "damaged zip directory");
        for (const ZipArchive::Entry& e : entries)
            if (e.localHeaderOffset > entries[i].localHeaderOffset && e.localHeaderOffset < ends[i])
                ends[i] = std::size_t(e.localHeaderOffset);
    }
    if (endAt < centralAt || endAt > fileSize)
        return fail(error, "damaged member");
    for (Target& t : targets) {
        const ZipArchive::Entry& e = entries[t.entry];
        t.at = std::size_t(e.localHeaderOffset);
        t.end = ends[t.entry];
        if (t.dataAt < t.at || t.dataAt + e.compressedSize > t.end)
            return fail(error, "damaged member");
    }
    std::sort(targets.begin(), targets.end(),
              [](const Target& a, const Target& b) { return a.at < b.at; });

    // Rewritten in place: the members before the first changed one stay where
    // they are, the others move by the change of size of the changed ones
    // before them, a piece at a time, so that a large workbook is never held
    // in memory.
    const FileHandle file(::open(path.c_str(), O_RDWR));
    if (file.fd < 0)
        return fail(error, "cannot read the file");
    std::string directory(fileSize - centralAt, '\0');
    if (!readAt(file.fd, centralAt, directory))
        return fail(error, "cannot read the file");
    for (Target& t : targets) {
        t.header.assign(t.dataAt - t.at, '\0');
        if (!readAt(file.fd, t.at, t.header))
            return fail(error, "cannot read the file");
        describe(t.header, 6, t.crc, t.packed.size(), t.full);
    }
    // shift[i]: how far what lies after the i-th changed member moves.
    std::vector<long long> shift(targets.size());
    long long total = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        total += (long long)(t.header.size() + t.packed.size()) - (long long)(t.end - t.at);
        shift[i] = total;
    }
    auto moved = [&](std::size_t at) {
        long long by = 0;
        for (std::size_t i = 0; i < targets.size() && targets[i].at < at; ++i)
            by = shift[i];
        return std::size_t((long long)at + by);
    };
    // The stretch after the i-th changed member, up to the next or the directory.
    auto moveStretch = [&](std::size_t i) {
        const std::size_t from = targets[i].end;
        const std::size_t to = i + 1 < targets.size() ? targets[i + 1].at : centralAt;
        return moveRange(file.fd, from, to, std::size_t((long long)from + shift[i]));
    };
    // Stretches moving back first, from the front; then those moving on, from
    // the back: none lands on one that has not moved yet.
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (shift[i] <= 0 && !moveStretch(i))
            return fail(error, "cannot write the file");
    for (std::size_t i = targets.size(); i-- > 0;)
        if (shift[i] > 0 && !moveStretch(i))
            return fail(error, "cannot write the file");
    for (const Target& t : targets) {
        const std::size_t at = moved(t.at);
        if (!writeAt(file.fd, at, t.header) || !writeAt(file.fd, at + t.header.size(), t.packed))
            return fail(error, "cannot write the file");
    }

    const std::size_t newCentralAt = std::size_t((long long)centralAt + total);
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string central =
            directory.substr(std::size_t(entries[i].centralHeaderOffset) - centralAt,
                             std::size_t(entries[i].centralHeaderSize));
        put(central, 42, std::uint32_t(moved(std::size_t(entries[i].localHeaderOffset))), 4);
        for (const Target& t : targets)
            if (t.entry == i)
                describe(central, 8, t.crc, t.packed.size(), t.full);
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

bool rewriteZipMember(const std::string& path, const std::string& member,
                      const std::function<std::string(const std::string&)>& change,
                      std::string* error)
{
    return rewriteZipMembers(path, {{member, change}}, error);
}

} // namespace office
