#pragma once

#include <cstdint>
#include <string_view>

// The parts of an HTTP response head that a download needs, fed one header line at a time.
class ResponseHead
{
  public:
    // Takes one raw header line (with or without CRLF). A status line starts a new head.
    void addLine(std::string_view line);

    long status() const { return m_status; }
    bool complete() const { return m_complete; }
    // Content-Length, or -1 when absent or malformed.
    std::int64_t contentLength() const { return m_contentLength; }
    // Content-Range "bytes first-last/total"; all -1 when absent or malformed
    // (total is -1 for "*").
    std::int64_t rangeFirst() const { return m_rangeFirst; }
    std::int64_t rangeLast() const { return m_rangeLast; }
    std::int64_t rangeTotal() const { return m_rangeTotal; }

  private:
    void reset();
    void parseContentRange(std::string_view value);

    long m_status = 0;
    bool m_complete = false;
    std::int64_t m_contentLength = -1;
    std::int64_t m_rangeFirst = -1;
    std::int64_t m_rangeLast = -1;
    std::int64_t m_rangeTotal = -1;
};
