#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace office
{

// A read-only zip file whose entries are read with their sizes counted as
// they are inflated: a header's sizes are never trusted for memory, and an
// entry that inflates past its limit or to another size than its directory
// names is refused. Zip64 archives are refused (no sheet needs one).
class ZipArchive
{
  public:
    struct Entry {
        std::string name;
        std::uint16_t method = 0; // 0 stored, 8 deflated
        std::uint32_t crc = 0;    // CRC-32 of the inflated data, as the directory claims
        std::uint64_t compressedSize = 0;
        std::uint64_t uncompressedSize = 0; // as the directory claims
        std::uint64_t localHeaderOffset = 0;
        std::uint64_t centralHeaderOffset = 0;
        std::uint64_t centralHeaderSize = 0; // with its name, extra field and comment
    };

    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the file and reads its central directory. False with error().
    bool open(const std::string& path);

    const std::vector<Entry>& entries() const { return m_entries; }
    const Entry* find(const std::string& name) const;

    // Inflates an entry into *out (when given; else only counts). Fails when
    // the claimed size passes `limit`, when more (or fewer) bytes come than
    // claimed, and on damaged data.
    bool read(const Entry& entry, std::uint64_t limit, std::string* out);

    // Where an entry's data starts, after its local header. False with
    // error() when the local header is damaged or lies outside the file.
    bool dataOffset(const Entry& entry, std::uint64_t* offset);

    std::uint64_t size() const { return m_size; }
    std::uint64_t directoryOffset() const { return m_directoryOffset; }
    std::uint64_t endRecordOffset() const { return m_endRecordOffset; }

    const std::string& error() const { return m_error; }

  private:
    bool fail(const std::string& why);
    bool readAt(std::uint64_t offset, void* buffer, std::size_t length);

    std::FILE* m_file = nullptr;
    std::uint64_t m_size = 0;
    std::uint64_t m_directoryOffset = 0;
    std::uint64_t m_endRecordOffset = 0;
    std::vector<Entry> m_entries;
    std::string m_error;
};

} // namespace office
