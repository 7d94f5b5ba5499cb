#include "platform/text/ChineseScript.h"

#include <opencc.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace text {

namespace {

bool isAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Joins texts with a separator no text holds; the converter leaves it alone
// and no phrase spans it.
constexpr char kSeparator = '\x1F';

// The converters of one direction: opened on first use and kept for the
// process, one per thread that converts at the same time.
class Converter
{
public:
    explicit Converter(const char* config) : m_config(config) {}
    ~Converter()
    {
        for (opencc_t handle : m_free)
            opencc_close(handle);
    }

    std::string convert(std::string_view input)
    {
        if (isAscii(input))
            return std::string(input);
        opencc_t handle = acquire();
        if (!handle)
            return std::string(input);
        char* out = opencc_convert_utf8(handle, input.data(), input.size());
        release(handle);
        if (!out)
            return std::string(input);
        std::string result(out);
        opencc_convert_utf8_free(out);
        return result;
    }

private:
    opencc_t acquire()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_broken)
            return nullptr;
        if (!m_free.empty()) {
            opencc_t handle = m_free.back();
            m_free.pop_back();
            return handle;
        }
        opencc_t handle = opencc_open(m_config);
        if (handle == opencc_t(-1) || handle == nullptr) {
            m_broken = true;
            return nullptr;
        }
        return handle;
    }

    void release(opencc_t handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(handle);
    }

    const char* m_config;
    std::vector<opencc_t> m_free;
    bool m_broken = false;
    std::mutex m_mutex;
};

Converter& toTraditional()
{
    static Converter c("s2t.json");
    return c;
}

Converter& toSimplified()
{
    static Converter c("t2s.json");
    return c;
}

} // namespace

std::string convertToTraditional(std::string_view utf8)
{
    return toTraditional().convert(utf8);
}

std::string convertToSimplified(std::string_view utf8)
{
    return toSimplified().convert(utf8);
}

namespace {

// Converts texts[first, last) joined in one call; false when a text holds the
// separator or the pieces do not come back one for one.
bool convertJoined(Converter& converter, const std::vector<std::string>& texts, std::size_t first,
                   std::size_t last, std::vector<std::string>& out)
{
    std::string joined;
    std::vector<std::size_t> joinedTexts; // ASCII texts need no converting
    for (std::size_t i = first; i < last; ++i) {
        if (isAscii(texts[i])) {
            out[i] = texts[i];
            continue;
        }
        if (texts[i].find(kSeparator) != std::string::npos)
            return false;
        joined += texts[i];
        joined += kSeparator;
        joinedTexts.push_back(i);
    }
    const std::string converted = converter.convert(joined);
    std::size_t from = 0;
    std::size_t n = 0;
    for (std::size_t at; (at = converted.find(kSeparator, from)) != std::string::npos; from = at + 1) {
        if (n == joinedTexts.size())
            return false;
        out[joinedTexts[n++]] = converted.substr(from, at - from);
    }
    return n == joinedTexts.size();
}

} // namespace

std::vector<std::string> convertToSimplified(const std::vector<std::string>& texts)
{
    Converter& converter = toSimplified();
    std::vector<std::string> out(texts.size());
    std::size_t bytes = 0;
    for (const std::string& t : texts)
        bytes += t.size();
    // Large batches are split over a few threads, each with a converter of its own.
    const std::size_t threads =
        bytes < (1u << 18) ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<char> ok(threads, 0);
    std::vector<std::thread> workers;
    const std::size_t step = (texts.size() + threads - 1) / threads;
    for (std::size_t k = 0; k < threads; ++k) {
        const std::size_t first = std::min(texts.size(), k * step);
        const std::size_t last = std::min(texts.size(), first + step);
        auto work = [&, k, first, last] { ok[k] = convertJoined(converter, texts, first, last, out); };
        if (k + 1 == threads)
            work();
        else
            workers.emplace_back(work);
    }
    for (std::thread& t : workers)
        t.join();
    for (std::size_t k = 0; k < threads; ++k) {
        if (ok[k])
            continue;
        const std::size_t first = std::min(texts.size(), k * step);
        const std::size_t last = std::min(texts.size(), first + step);
        for (std::size_t i = first; i < last; ++i)
            out[i] = converter.convert(texts[i]);
    }
    return out;
}

} // namespace text
