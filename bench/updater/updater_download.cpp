// Downloads a 200 MB file from a loopback server with the updater's download facility (four
// connections) and with one plain libcurl transfer, and compares the times.

#include "LoopbackHttpServer.h"

#include "updater/Downloader.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace
{

constexpr std::size_t kFileSize = 200u * 1000u * 1000u;
constexpr int kRounds = 5;
const std::string kPath = "/qorvel/qorvelV.3.8.exe";

std::string makeContent()
{
    std::string content(kFileSize, '\0');
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i + 8 <= content.size(); i += 8) {
        const std::uint64_t value = random();
        std::memcpy(&content[i], &value, 8);
    }
    return content;
}

bool sameContent(const std::string& path, const std::string& content)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<char> buffer(1 << 20);
    std::size_t offset = 0;
    bool same = true;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f)) {
        if (offset + n > content.size() || std::memcmp(buffer.data(), content.data() + offset, n)) {
            same = false;
            break;
        }
        offset += n;
    }
    std::fclose(f);
    return same && offset == content.size();
}

// Seconds for one download with the facility; negative on failure.
double facilityDownload(const std::string& url, const std::string& target, int connections)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    DownloadOutcome outcome = DownloadOutcome::Running;
    TaskParam param;
    param.flags = TaskParam::kFlagToFile;
    param.url = url;
    param.localFile = target;
    param.connections = connections;
    param.connectTimeoutMs = param.responseTimeoutMs = param.receiveTimeoutMs = 5000;
    param.statusRoutine = [&](int code, const DownloadReport& report) {
        if (code != kStatusEnded)
            return;
        std::lock_guard lock(mutex);
        done = true;
        outcome = report.outcome;
        ended.notify_all();
    };
    Downloader downloader;
    const auto start = std::chrono::steady_clock::now();
    if (!downloader.startDownloadTask(param))
        return -1;
    std::unique_lock lock(mutex);
    ended.wait_for(lock, std::chrono::seconds(120), [&] { return done; });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome == DownloadOutcome::Complete ? seconds : -1;
}

size_t writeToFile(char* data, size_t size, size_t count, void* user)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(user)) * size;
}

// Seconds for one plain libcurl transfer into a file; negative on failure.
double plainDownload(const std::string& url, const std::string& target)
{
    FILE* out = std::fopen(target.c_str(), "wb");
    if (!out)
        return -1;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, out);
    const auto start = std::chrono::steady_clock::now();
    const CURLcode result = curl_easy_perform(easy);
    std::fclose(out);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    curl_easy_cleanup(easy);
    return result == CURLE_OK ? seconds : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printLine(const char* name, const std::vector<double>& seconds)
{
    const double m = median(seconds);
    std::printf("  %-34s median %7.3f s  %8.1f MB/s  (best %.3f s, worst %.3f s)\n", name, m,
                kFileSize / 1e6 / m, *std::min_element(seconds.begin(), seconds.end()),
                *std::max_element(seconds.begin(), seconds.end()));
}

} // namespace

int main()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string content = makeContent();
    LoopbackHttpServer server;
    server.addFile(kPath, content);
    if (!server.start()) {
        std::fprintf(stderr, "cannot start the loopback server\n");
        return 1;
    }
    const std::string url = server.url(kPath);
    const auto folder = std::filesystem::temp_directory_path() / "bench_updater_download";
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "edition.part").string();

    if (facilityDownload(url, target, 4) < 0 || !sameContent(target, content)) {
        std::fprintf(stderr, "the four-connection download is not byte-identical\n");
        return 1;
    }
    std::vector<double> four, one, plain;
    for (int round = 0; round < kRounds; ++round) {
        four.push_back(facilityDownload(url, target, 4));
        one.push_back(facilityDownload(url, target, 1));
        plain.push_back(plainDownload(url, target));
    }
    std::filesystem::remove_all(folder);
    if (std::min({*std::min_element(four.begin(), four.end()),
                  *std::min_element(one.begin(), one.end()),
                  *std::min_element(plain.begin(), plain.end())}) < 0) {
        std::fprintf(stderr, "a download failed\n");
        return 1;
    }
    std::printf("updater download, %zu MB from 127.0.0.1, %d rounds\n", kFileSize / 1000000,
                kRounds);
    printLine("facility, four connections", four);
    printLine("facility, one connection", one);
    printLine("one plain libcurl transfer", plain);
    const double ratio = median(plain) / median(four);
    std::printf("  four connections vs plain: %.2fx the speed (goal: at least 1.00x) %s\n", ratio,
                ratio >= 1.0 ? "met" : "NOT MET");
    return 0;
}
