#include "platform/text/ChineseScript.h"

#include <opencc.h>

#include <mutex>

namespace text {

namespace {

// One converter per direction, opened on first use and kept for the process.
class Converter
{
public:
    explicit Converter(const char* config) : m_config(config) {}
    ~Converter()
    {
        if (m_handle != opencc_t(-1) && m_handle != nullptr)
            opencc_close(m_handle);
    }

    std::string convert(std::string_view input)
    {
        if (input.empty())
            return {};
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_opened) {
            m_handle = opencc_open(m_config);
            m_opened = true;
        }
        if (m_handle == opencc_t(-1) || m_handle == nullptr)
            return std::string(input);
        char* out = opencc_convert_utf8(m_handle, input.data(), input.size());
        if (!out)
            return std::string(input);
        std::string result(out);
        opencc_convert_utf8_free(out);
        return result;
    }

private:
    const char* m_config;
    opencc_t m_handle = nullptr;
    bool m_opened = false;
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

} // namespace text
