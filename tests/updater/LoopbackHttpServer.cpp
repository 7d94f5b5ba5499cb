#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{

constexpr int kPollMs = 50;
// Only polls that find nothing count as rounds, so 60 of them at 50 ms give the 3 s; a client
// sending slowly is read until the blank line or 16384 bytes.
constexpr int kRequestWaitRounds = 60; // 3 s for a request head

// Matches the name case-insensitively on a lowercased copy, so `name` must be lowercase, but cuts
// the value from the original head, keeping its case; the leading CRLF keeps the request line from
// matching. Example: "...\r\nRange: bytes=5-\r\n" with "range" gives "bytes=5-".
std::string headerValue(const std::string& head, const std::string& name)
{
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const std::string key = "\r\n" + name + ":";
    const size_t at = lower.find(key);
    if (at == std::string::npos)
        return {};
    size_t begin = at + key.size();
    const size_t end = head.find("\r\n", begin);
    while (begin < end && head[begin] == ' ')
        ++begin;
    return head.substr(begin, end - begin);
}

// "bytes=a-b" or "bytes=a-" within a file of `size` bytes; false when unusable.
bool parseRange(const std::string& value, std::int64_t size, std::int64_t& first,
                std::int64_t& last)
{
    if (value.rfind("bytes=", 0) != 0)
        return false;
    const std::string bounds = value.substr(6);
    const size_t dash = bounds.find('-');
    // A leading dash, as in the suffix form "bytes=-500", is refused.
    if (dash == std::string::npos || dash == 0)
        return false;
    first = std::stoll(bounds.substr(0, dash));
    // Example with size 1000: "bytes=200-" gives 200 to 999, "bytes=900-2000" is clipped to 900 to
    // 999, and "bytes=1000-" fails because first > last.
    last = dash + 1 < bounds.size() ? std::stoll(bounds.substr(dash + 1)) : size - 1;
    last = std::min(last, size - 1);
    return first >= 0 && first <= last;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(LoopbackServerOptions options) : m_options(options) {}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

void LoopbackHttpServer::addFile(const std::string& path, std::string content)
{
    m_files[path] = std::move(content);
}

bool LoopbackHttpServer::start()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back into m_port.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 64) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread(&LoopbackHttpServer::acceptLoop, this);
    return true;
}

void LoopbackHttpServer::stop()
{
    // The accept thread is joined first so no thread is added while the list is swapped out; the
    // joins run outside the lock, and the listening socket is closed only once nothing polls it.
    m_stop = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_connectionThreads);
    }
    for (std::thread& t : threads)
        t.join();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
}

std::string LoopbackHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> LoopbackHttpServer::rangeHeaders(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> ranges;
    for (const auto& [requestPath, range] : m_requests) {
        if (requestPath == path)
            ranges.push_back(range);
    }
    return ranges;
}

void LoopbackHttpServer::acceptLoop()
{
    while (!m_stop) {
        pollfd entry{m_listenFd, POLLIN, 0};
        // The timeout keeps m_stop checked every 50 ms instead of blocking in accept.
        if (::poll(&entry, 1, kPollMs) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_connectionThreads.emplace_back(&LoopbackHttpServer::serveConnection, this, fd);
    }
}

void LoopbackHttpServer::serveConnection(int fd)
{
    std::string head;
    char buffer[4096];
    for (int round = 0; round < kRequestWaitRounds && !m_stop &&
                        head.find("\r\n\r\n") == std::string::npos && head.size() < 16384;) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, kPollMs) <= 0) {
            ++round;
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, static_cast<size_t>(n));
    }
    const size_t lineEnd = head.find("\r\n");
    const size_t pathStart = head.find(' ');
    const size_t pathEnd = head.find(' ', pathStart + 1);
    // A head without a request line of the form "METHOD path version" is closed unanswered.
    if (lineEnd == std::string::npos || pathStart == std::string::npos || pathEnd > lineEnd) {
        ::close(fd);
        return;
    }
    const std::string path = head.substr(pathStart + 1, pathEnd - pathStart - 1);
    const std::string rangeValue = headerValue(head, "range");
    {
        std::lock_guard lock(m_mutex);
        // Recorded before any silence or delay, so rangeHeaders also lists requests never
        // answered.
        m_requests.emplace_back(path, rangeValue);
    }
    // With silent, the connection stays open unanswered until stop().
    while (m_options.silent && !m_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    if (m_options.throttledPath.empty() || m_options.throttledPath == path) {
        const auto answerAt = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(m_options.answerDelayMs);
        while (std::chrono::steady_clock::now() < answerAt && !m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    const auto file = m_files.find(path);
    if (file == m_files.end()) {
        const std::string answer =
            "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
        sendAll(fd, answer.data(), answer.size(), false);
        ::close(fd);
        return;
    }
    const std::string& content = file->second;
    const auto size = static_cast<std::int64_t>(content.size());
    std::int64_t first = 0;
    std::int64_t last = size - 1;
    // omitLength turns off ranges, so the answer is a 200 whose end is only the closed connection.
    const bool ranged = !m_options.ignoreRanges && !m_options.omitLength && !rangeValue.empty() &&
                        parseRange(rangeValue, size, first, last);
    std::int64_t announced = last - first + 1;
    std::int64_t sent = announced;
    std::string answer;
    if (ranged) {
        // Example: "bytes=0-999" of a 5000-byte file is answered as 0 to 899 of 5000, 900 bytes
        // announced and sent.
        if (m_options.shortRanges && announced > 1) {
            last -= 100;
            announced = sent = last - first + 1;
        }
        // The full range is announced but only dropAfter bytes are sent before closing.
        if (m_options.dropAfter >= 0 && announced > 1)
            sent = std::min(announced, m_options.dropAfter);
        answer = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) +
                 "-" + std::to_string(last) + "/" + std::to_string(size) + "\r\n";
    } else {
        answer = "HTTP/1.1 200 OK\r\n";
        // Content-Length still announces the whole size; only files larger than shortBy are cut
        // short.
        if (size > m_options.shortBy)
            sent = size - m_options.shortBy;
    }
    if (!m_options.omitLength)
        answer += "Content-Length: " + std::to_string(announced) + "\r\n";
    answer += "Accept-Ranges: bytes\r\nConnection: close\r\n\r\n";
    // The throttled flag follows the same rule as the answer delay: every path when throttledPath
    // is empty.
    if (sendAll(fd, answer.data(), answer.size(), false))
        sendAll(fd, content.data() + first, static_cast<size_t>(sent),
                m_options.throttledPath.empty() || m_options.throttledPath == path);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// Throttled sends go in chunks of a twentieth of the rate, each followed by a sleep of its share
// of a second. Example: 20000 bytes/s sends 1000 bytes, then waits 50 ms. Returns false on a send
// error or when stop leaves bytes unsent.
bool LoopbackHttpServer::sendAll(int fd, const char* data, std::size_t length, bool throttled)
{
    const std::int64_t rate = throttled ? m_options.bytesPerSecond : 0;
    const std::size_t chunk =
        rate > 0 ? static_cast<std::size_t>(std::max<std::int64_t>(1, rate / 20)) : 256 * 1024;
    while (length > 0 && !m_stop) {
        pollfd entry{fd, POLLOUT, 0};
        if (::poll(&entry, 1, kPollMs) <= 0)
            continue;
        // MSG_NOSIGNAL turns a peer that has closed into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd, data, std::min(length, chunk), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<std::size_t>(n);
        if (rate > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000 / rate));
    }
    return length == 0;
}
