#pragma once

#include "platform/office/ZipArchive.h"

#include <QIODevice>

namespace office
{

// A zip entry as a sequential device that inflates as it is read: an XML
// parser takes a part of any size without the part being held whole.
class ZipEntryDevice : public QIODevice
{
  public:
    ZipEntryDevice(ZipArchive& zip, const ZipArchive::Entry& entry, std::uint64_t limit)
        : m_zip(zip), m_stream(zip, entry, limit)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // True when the entry was damaged or too large (the reason in the zip's error()).
    bool failed() const { return m_failed; }
    const std::string& error() const { return m_zip.error(); }

  protected:
    qint64 readData(char* data, qint64 size) override
    {
        const long long n = m_stream.read(data, std::size_t(size));
        m_failed = m_failed || n < 0;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    ZipArchive& m_zip;
    ZipArchive::EntryStream m_stream;
    bool m_failed = false;
};

} // namespace office
