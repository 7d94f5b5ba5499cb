#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace office
{

// A read-only zip file whose entries are read with their sizes counted as
// they are inflated: a header's sizes are never trusted for memory, and an
// entry that inflates past its limit or to another size than its directory
// names is refused. Zip64 archives are refused (no sheet needs one).
// A size as the messages give it: "64MB", "1GB".
std::string sizeInWords(std::uint64_t bytes);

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
    // The same, handing the data to `sink` piece by piece as it is inflated;
    // when the sink returns false the read stops and fails (with the sink's
    // own reason; error() is left as it was).
    bool read(const Entry& entry, std::uint64_t limit,
              const std::function<bool(const char*, std::size_t)>& sink);

    // Where an entry's data starts, after its local header. False with
    // error() when the local header is damaged or lies outside the file.
    bool dataOffset(const Entry& entry, std::uint64_t* offset);

    std::uint64_t size() const { return m_size; }
    std::uint64_t directoryOffset() const { return m_directoryOffset; }
    std::uint64_t endRecordOffset() const { return m_endRecordOffset; }

    const std::string& error() const { return m_error; }

    // Reads one entry piece by piece, for a parser that pulls its input;
    // counted and checked as read() does. One at a time per archive.
    class EntryStream
    {
      public:
        EntryStream(ZipArchive& zip, const Entry& entry, std::uint64_t limit);
        ~EntryStream();
        EntryStream(const EntryStream&) = delete;
        EntryStream& operator=(const EntryStream&) = delete;
        // Up to `size` bytes into `out`: the count, 0 at the end, -1 when the
        // entry is damaged (the reason in the archive's error()).
        long long read(char* out, std::size_t size);

      private:
        bool fail(const std::string& why);
        ZipArchive& m_zip;
        const Entry& m_entry;
        void* m_inflater = nullptr; // z_stream
        std::vector<unsigned char> m_input;
        std::size_t m_inputAt = 0; // stored entries: the bytes of m_input not yet handed out
        std::size_t m_inputEnd = 0;
        std::uint64_t m_next = 0;      // file offset of the compressed data not yet read
        std::uint64_t m_remaining = 0; // compressed bytes not yet read
        std::uint64_t m_produced = 0;
        unsigned long m_crc = 0;
        bool m_ended = false;
        bool m_failed = false;
    };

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
