#include "updater/DownloadTransfer.h"

#include "updater/FailureText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{

constexpr std::int64_t kMinRangeLength = 256 * 1024;
constexpr auto kReportInterval = std::chrono::milliseconds(100);
constexpr int kPollMs = 100;
// Received data goes to the file in blocks of this size, which saves most write calls.
constexpr size_t kWriteBlock = 256 * 1024;

bool isHttps(const std::string& url)
{
    return url.size() >= 8 &&
           std::equal(url.begin(), url.begin() + 8, "https://", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

} // namespace

struct DownloadTransfer::Connection {
    DownloadTransfer* owner = nullptr;
    CURL* easy = nullptr;
    bool probe = false;
    ByteRange range; // length -1: up to the end of the answer
    std::int64_t written = 0;
    bool checked = false;
    ResponseHead head;
    std::chrono::steady_clock::time_point started;
    std::string pending; // received, not yet written; belongs at range.first + written - size
    char errorText[CURL_ERROR_SIZE] = {};
};

DownloadTransfer::DownloadTransfer(const TaskParam& param, CURLM* multi, TransferCounters& counters)
    : m_param(param), m_multi(multi), m_counters(counters)
{
    m_param.connections = std::clamp(m_param.connections, 1, 4);
}

DownloadTransfer::~DownloadTransfer()
{
    while (!m_connections.empty())
        removeConnection(*m_connections.back());
    if (m_fd >= 0)
        ::close(m_fd);
}

DownloadReport DownloadTransfer::run()
{
    m_lastReport = m_stallSince = std::chrono::steady_clock::now();
    if (!openFile() || !addConnection({0, 1}, true))
        return finalReport();
    while (!m_failed) {
        if (m_counters.stopRequested.load()) {
            m_stopped = true;
            break;
        }
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            fail(DownloadError::Network, "curl_multi_perform failed");
            break;
        }
        drainMessages();
        if (m_failed || m_connections.empty())
            break;
        reportProgress(false);
        checkResponseTimeouts();
        checkStall();
        curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr);
    }
    return finalReport();
}

bool DownloadTransfer::openFile()
{
    m_fd = ::open(m_param.localFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                  0600);
    if (m_fd < 0)
        failLocally(m_param.localFile, errno);
    return m_fd >= 0;
}

bool DownloadTransfer::addConnection(ByteRange range, bool probe)
{
    auto connection = std::make_unique<Connection>();
    connection->owner = this;
    connection->probe = probe;
    connection->range = range;
    connection->started = std::chrono::steady_clock::now();
    connection->easy = curl_easy_init();
    if (!connection->easy) {
        fail(DownloadError::Network, "curl_easy_init failed");
        return false;
    }
    const std::string rangeText = std::to_string(range.first) + "-" + std::to_string(range.last());
    configure(*connection, rangeText);
    if (curl_multi_add_handle(m_multi, connection->easy) != CURLM_OK) {
        curl_easy_cleanup(connection->easy);
        fail(DownloadError::Network, "curl_multi_add_handle failed");
        return false;
    }
    log(1, "request", m_param.url + " bytes=" + rangeText);
    m_connections.push_back(std::move(connection));
    return true;
}

void DownloadTransfer::configure(Connection& connection, const std::string& rangeText) const
{
    CURL* easy = connection.easy;
    curl_easy_setopt(easy, CURLOPT_URL, m_param.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     isHttps(m_param.url) ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L); // a stop does not wait for a name look-up
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "qorvel/3.8");
    curl_easy_setopt(easy, CURLOPT_RANGE, rangeText.c_str());
    if (m_param.connectTimeoutMs > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(m_param.connectTimeoutMs));
    if (m_param.receiveTimeoutMs > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(std::max(1, (m_param.receiveTimeoutMs + 999) / 1000)));
    }
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE,
                     static_cast<long>(std::clamp(m_param.receiveBlock, 1024, 512 * 1024)));
    if (m_param.speedLimit > 0) {
        const std::int64_t perConnection =
            std::max<std::int64_t>(1, m_param.speedLimit / m_param.connections);
        curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE,
                         static_cast<curl_off_t>(perConnection));
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DownloadTransfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &connection);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &DownloadTransfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &connection);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &connection);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, connection.errorText);
}

void DownloadTransfer::removeConnection(Connection& connection)
{
    curl_multi_remove_handle(m_multi, connection.easy);
    curl_easy_cleanup(connection.easy);
    std::erase_if(m_connections, [&](const auto& c) { return c.get() == &connection; });
}

size_t DownloadTransfer::onWrite(char* data, size_t size, size_t count, void* user)
{
    auto* connection = static_cast<Connection*>(user);
    const size_t length = size * count;
    return connection->owner->receive(*connection, data, length) ? length : 0;
}

size_t DownloadTransfer::onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* connection = static_cast<Connection*>(user);
    connection->head.addLine(std::string_view(data, size * count));
    return size * count;
}

bool DownloadTransfer::receive(Connection& connection, const char* data, size_t length)
{
    if (m_failed)
        return false;
    if (!connection.checked && !checkHead(connection))
        return false;
    if (connection.probe && m_mode == Mode::Ranged)
        return true; // byte 0 comes again with the first range
    const auto size = static_cast<std::int64_t>(length);
    if (m_param.maxBytes > 0 && m_counters.received.load() + size > m_param.maxBytes) {
        fail(DownloadError::TooLarge,
             "more than " + std::to_string(m_param.maxBytes) + " bytes received");
        return false;
    }
    if (connection.range.length >= 0 && connection.written + size > connection.range.length) {
        fail(DownloadError::BadRange, "more data than requested");
        return false;
    }
    connection.pending.append(data, length);
    connection.written += size;
    if (connection.pending.size() >= kWriteBlock && !flush(connection))
        return false;
    m_counters.received.fetch_add(size);
    m_counters.sinceLastCall.fetch_add(size);
    m_dataPending = true;
    return true;
}

bool DownloadTransfer::checkHead(Connection& connection)
{
    connection.checked = true;
    if (connection.probe)
        return checkProbeHead(connection);
    const ResponseHead& head = connection.head;
    if (head.status() != 206) {
        if (head.status() == 200)
            fail(DownloadError::BadRange, "range request answered without a range", 200);
        else
            fail(DownloadError::HttpStatus, "HTTP " + std::to_string(head.status()), head.status());
        return false;
    }
    const std::int64_t total = m_counters.total.load();
    if (head.rangeFirst() != connection.range.first ||
        head.rangeLast() != connection.range.last() ||
        (head.rangeTotal() >= 0 && head.rangeTotal() != total)) {
        fail(DownloadError::BadRange, "range answer does not match the request");
        return false;
    }
    return true;
}

bool DownloadTransfer::checkProbeHead(Connection& connection)
{
    const ResponseHead& head = connection.head;
    if (head.status() == 206) {
        if (head.rangeFirst() != 0 || head.rangeLast() != 0 || head.rangeTotal() <= 0) {
            fail(DownloadError::BadRange, "unusable Content-Range");
            return false;
        }
        m_mode = Mode::Ranged;
        return setTotal(head.rangeTotal());
    }
    if (head.status() == 200) {
        m_mode = Mode::Plain;
        connection.range = {0, head.contentLength()};
        return head.contentLength() < 0 || setTotal(head.contentLength());
    }
    fail(DownloadError::HttpStatus, "HTTP " + std::to_string(head.status()), head.status());
    return false;
}

bool DownloadTransfer::setTotal(std::int64_t total)
{
    if (m_param.maxBytes > 0 && total > m_param.maxBytes) {
        fail(DownloadError::TooLarge, "announced " + std::to_string(total) + " bytes, at most " +
                                          std::to_string(m_param.maxBytes) + " allowed");
        return false;
    }
    if (::ftruncate(m_fd, static_cast<off_t>(total)) != 0) {
        failLocally(m_param.localFile, errno);
        return false;
    }
    m_counters.total.store(total);
    m_sizePending = true;
    return true;
}

bool DownloadTransfer::flush(Connection& connection)
{
    const auto size = static_cast<std::int64_t>(connection.pending.size());
    const bool written = writeAt(connection.range.first + connection.written - size,
                                 connection.pending.data(), connection.pending.size());
    connection.pending.clear();
    return written;
}

bool DownloadTransfer::writeAt(std::int64_t offset, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::pwrite(m_fd, data, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failLocally(m_param.localFile, errno);
            return false;
        }
        data += n;
        offset += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

void DownloadTransfer::drainMessages()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const CURLcode result = message->data.result;
        Connection* connection = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &connection);
        if (!connection)
            continue;
        finishConnection(*connection, result);
        removeConnection(*connection);
        if (m_failed)
            return;
    }
}

void DownloadTransfer::finishConnection(Connection& connection, CURLcode result)
{
    if (m_failed)
        return;
    if (result == CURLE_PARTIAL_FILE) {
        fail(DownloadError::Incomplete, curl_easy_strerror(result));
        return;
    }
    if (result != CURLE_OK) {
        const std::string text =
            connection.errorText[0] ? connection.errorText : curl_easy_strerror(result);
        long systemError = 0;
        curl_easy_getinfo(connection.easy, CURLINFO_OS_ERRNO, &systemError);
        m_network = classifyNetworkFailure(result, int(systemError), anyNetworkUp());
        m_systemError = int(systemError);
        fail(DownloadError::Network, text);
        return;
    }
    if (!connection.checked && !checkHead(connection))
        return;
    if (!flush(connection))
        return;
    if (connection.probe && m_mode == Mode::Ranged) {
        startRanges();
        return;
    }
    if (connection.range.length >= 0 && connection.written != connection.range.length) {
        fail(DownloadError::Incomplete, "received " + std::to_string(connection.written) + " of " +
                                            std::to_string(connection.range.length) + " bytes");
        return;
    }
    if (m_mode == Mode::Plain && m_counters.total.load() < 0)
        m_counters.total.store(connection.written);
}

void DownloadTransfer::startRanges()
{
    const auto ranges =
        splitIntoRanges(m_counters.total.load(), m_param.connections, kMinRangeLength);
    for (const ByteRange& range : ranges) {
        if (!addConnection(range, false))
            return;
    }
}

void DownloadTransfer::checkResponseTimeouts()
{
    if (m_param.responseTimeoutMs <= 0)
        return;
    const auto limit = std::chrono::milliseconds(m_param.responseTimeoutMs);
    const auto now = std::chrono::steady_clock::now();
    for (const auto& connection : m_connections) {
        if (!connection->head.complete() && now - connection->started > limit) {
            m_network = NetworkFailure::TimedOut;
            fail(DownloadError::Network,
                 "no response within " + std::to_string(m_param.responseTimeoutMs) + " ms");
            return;
        }
    }
}

void DownloadTransfer::checkStall()
{
    if (m_failed || m_param.stallTimeoutMs <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_stallSince < std::chrono::milliseconds(m_param.stallTimeoutMs))
        return;
    const std::int64_t received = m_counters.received.load();
    if (received - m_stallReceived < m_param.stallBytes) {
        fail(DownloadError::Stalled, "fewer than " + std::to_string(m_param.stallBytes) +
                                         " bytes in " + std::to_string(m_param.stallTimeoutMs) +
                                         " ms");
        return;
    }
    m_stallSince = now;
    m_stallReceived = received;
}

void DownloadTransfer::reportProgress(bool final)
{
    if (m_sizePending) {
        m_sizePending = false;
        if (m_param.statusRoutine)
            m_param.statusRoutine(kStatusSizeKnown, report(DownloadOutcome::Running));
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_dataPending || (!final && now - m_lastReport < kReportInterval))
        return;
    m_dataPending = false;
    m_lastReport = now;
    if (m_param.statusRoutine)
        m_param.statusRoutine(kStatusDataReceived, report(DownloadOutcome::Running));
}

void DownloadTransfer::fail(DownloadError error, std::string detail, long httpCode)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = error;
    m_httpCode = httpCode;
    m_detail = std::move(detail);
    log(2, "error", m_detail);
}

void DownloadTransfer::failLocally(const std::string& path, int systemError)
{
    if (!m_failed)
        m_systemError = systemError;
    fail(DownloadError::LocalFile, path + ": " + std::strerror(systemError));
}

void DownloadTransfer::log(int level, const std::string& kind, const std::string& text)
{
    if (m_param.logRoutine)
        m_param.logRoutine(level, kind, text);
}

DownloadReport DownloadTransfer::report(DownloadOutcome outcome) const
{
    DownloadReport r;
    r.outcome = outcome;
    r.error = m_error;
    r.httpCode = m_httpCode;
    r.network = m_network;
    r.systemError = m_systemError;
    r.detail = m_detail;
    r.total = m_counters.total.load();
    r.received = m_counters.received.load();
    return r;
}

DownloadReport DownloadTransfer::finalReport()
{
    if (m_stopped)
        return report(DownloadOutcome::Stopped);
    if (!m_failed && m_counters.received.load() != m_counters.total.load())
        fail(DownloadError::Incomplete, "received " + std::to_string(m_counters.received.load()) +
                                            " of " + std::to_string(m_counters.total.load()) +
                                            " bytes");
    if (m_failed)
        return report(DownloadOutcome::Failed);
    reportProgress(true);
    return report(DownloadOutcome::Complete);
}
