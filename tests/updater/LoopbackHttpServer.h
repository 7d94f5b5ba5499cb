#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How the server misbehaves, for fault injection.
struct LoopbackServerOptions {
    bool ignoreRanges = false; // answer every request with 200 and the whole file
    bool omitLength = false;   // 200 without Content-Length, ended by closing
    std::int64_t dropAfter =
        -1; // ranged answers of more than one byte: close after this many body bytes
    std::int64_t shortBy =
        0; // 200 answers of larger files: full length announced, this many bytes fewer sent
    bool shortRanges =
        false; // ranged answers of more than one byte: a range 100 bytes shorter, declared
    std::int64_t bytesPerSecond = 0; // per connection; 0: as fast as possible
    std::string throttledPath;       // when set, only this path is sent at bytesPerSecond
    bool silent = false;             // read the request, never answer
    int answerDelayMs = 0;           // wait this long before answering throttledPath (or all)
};

// A small HTTP/1.1 server on 127.0.0.1 with one thread per connection and one request per
// connection. Serves byte ranges ("Range: bytes=a-b") of the files it is given. Every loop is
// bounded: stop() (and the destructor) ends the threads within a fraction of a second.
class LoopbackHttpServer
{
  public:
    explicit LoopbackHttpServer(LoopbackServerOptions options = {});
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Serves `content` at `path` (such as "/qorvel/qorvelV.3.8.exe"); call before start().
    void addFile(const std::string& path, std::string content);
    // Listens on a free port of 127.0.0.1; false when that fails.
    bool start();
    void stop();

    std::uint16_t port() const { return m_port; }
    std::string url(const std::string& path) const;
    // The Range header of every request for `path`, in arrival order ("" when none).
    std::vector<std::string> rangeHeaders(const std::string& path) const;

  private:
    void acceptLoop();
    void serveConnection(int fd);
    bool sendAll(int fd, const char* data, std::size_t length, bool throttled);

    LoopbackServerOptions m_options;
    std::map<std::string, std::string> m_files;
    int m_listenFd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connectionThreads;
    std::vector<std::pair<std::string, std::string>> m_requests;
};
