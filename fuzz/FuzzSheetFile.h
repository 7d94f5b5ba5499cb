#pragma once

#include "platform/office/SheetFormat.h"
#include "platform/office/SheetReaderProcess.h"
#include "platform/office/SheetTransfer.h"
#include "platform/office/ZipArchive.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The fuzz input as a file, as the import window would get it.
class FuzzSheetFile
{
  public:
    FuzzSheetFile(const std::uint8_t* data, std::size_t size)
    {
        char name[] = "/tmp/zongpu-fuzz-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0)
            std::abort();
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0)
                std::abort();
            done += std::size_t(n);
        }
        ::close(fd);
        m_path = name;
    }
    ~FuzzSheetFile() { ::unlink(m_path.c_str()); }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

// Every entry of a zip, inflated and counted.
inline void inflateEveryEntry(const std::string& path)
{
    office::ZipArchive zip;
    if (!zip.open(path))
        return;
    for (const auto& entry : zip.entries())
        zip.read(entry, office::kMaxZipEntryBytes, nullptr);
}

// Reads the file in this process with `read` (the reader program's own
// work, so that the fuzzer sees which parser paths each input reaches), and
// sends the result through the frames as the reader would: a refusal always
// says why, and what is read comes back whole.
template <typename Read> void readAndTransfer(const std::string& path, Read&& read)
{
    std::string error;
    const auto book = read(path, &error, office::kImportColumns);
    if (!book) {
        if (error.empty())
            std::abort();
        return;
    }
    const std::string frames = office::encodeSheetFrames(*book, office::kImportColumns);
    if (!office::decodeSheetFrames(frames, office::kImportColumns, &error) &&
        frames.size() < 256u << 20 && error.find("超过") == std::string::npos)
        std::abort();
}
