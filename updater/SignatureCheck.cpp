/*
 * Verifies release editions with libsodium: a file's SHA-512 digest is joined with its version
 * into editionMessage, and verifyEdition checks the detached signature of that message against the
 * release public key. parseEditionSignature splits a record into signature bytes and a version of
 * dotted numbers, and isNewerVersion compares such versions part by part. MappedFile maps the file
 * for hashing, and initSodium sets up the library once before any key is parsed or any file
 * hashed.
 */
#include "updater/SignatureCheck.h"

#include "updater/FailureText.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{

// The key that signs releases; its secret half is held by the maintainers.
constexpr const char* kReleasePublicKey =
    "97bba124fe55aa9e038bd4ea653da153a96fd5feed6a1d2464ef1c344d2e9b0d";

bool initSodium()
{
    // A function-local static is initialised once even when called from several threads, so
    // sodium_init runs a single time and its result is kept.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A read-only mapping of a whole file, released on scope exit.
class MappedFile
{
  public:
    explicit MappedFile(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {
        };
        if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
            m_error = systemErrorText(errno);
            return;
        }
        m_size = static_cast<size_t>(info.st_size);
        // An empty file is left unmapped, since mmap refuses a zero length; ok() stays true with
        // data() null.
        if (m_size == 0)
            return;
        void* data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (data == MAP_FAILED) {
            m_error = systemErrorText(errno);
            return;
        }
        m_data = static_cast<const unsigned char*>(data);
    }
    ~MappedFile()
    {
        if (m_data)
            ::munmap(const_cast<unsigned char*>(m_data), m_size);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    const unsigned char* data() const { return m_data; }
    size_t size() const { return m_size; }

  private:
    int m_fd = -1;
    const unsigned char* m_data = nullptr;
    size_t m_size = 0;
    std::string m_error;
};

} // namespace

bool parsePublicKey(const std::string& hex, PublicKey& key)
{
    // The hex text must be exactly two characters per key byte; decoding goes into a temporary so
    // `key` is untouched on any failure.
    if (hex.size() != 2 * key.size() || !initSodium())
        return false;
    size_t length = 0;
    PublicKey parsed{};
    if (sodium_hex2bin(parsed.data(), parsed.size(), hex.data(), hex.size(), nullptr, &length,
                       nullptr) != 0 ||
        length != parsed.size())
        return false;
    key = parsed;
    return true;
}

bool releasePublicKey(PublicKey& key, std::string& error)
{
    const char* override = std::getenv("QORVEL_PUBLIC_KEY");
    // A non-empty value in the environment variable replaces the built-in key; an empty one is
    // ignored.
    const std::string hex = override && *override ? override : kReleasePublicKey;
    if (!parsePublicKey(hex, key)) {
        error = "公钥格式有误";
        return false;
    }
    return true;
}

std::optional<EditionSignature> parseEditionSignature(const std::string& content)
{
    // The record must be longer than the signature so the version is not empty, and no longer than
    // the maximum record size.
    if (content.size() <= kSignatureSize || content.size() > kMaxSignatureFileSize)
        return std::nullopt;
    EditionSignature out{content.substr(0, kSignatureSize), content.substr(kSignatureSize)};
    bool digit = false;
    // The version must be digits separated by single dots: "3.8.1" passes, while "3..8", ".3" and
    // "3." are rejected.
    for (const char c : out.version) {
        if (c == '.' && digit)
            digit = false;
        else if (c >= '0' && c <= '9')
            digit = true;
        else
            return std::nullopt;
    }
    if (!digit)
        return std::nullopt;
    return out;
}

bool isNewerVersion(const std::string& a, const std::string& b)
{
    // Each part as a number; a missing part counts 0 ("3.8" == "3.8.0").
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        unsigned long x = 0;
        unsigned long y = 0;
        for (; i < a.size() && a[i] != '.'; ++i)
            x = std::min(x * 10 + unsigned(a[i] - '0'), 1000000000UL);
        for (; j < b.size() && b[j] != '.'; ++j)
            y = std::min(y * 10 + unsigned(b[j] - '0'), 1000000000UL);
        if (x != y)
            return x > y;
        // The dot ending a part is skipped only on a side that still has text, so the shorter
        // version keeps reading parts of 0.
        i += i < a.size() ? 1 : 0;
        j += j < b.size() ? 1 : 0;
    }
    return false;
}

std::string editionMessage(const std::string& version, const std::string& sha512)
{
    // The signed message binds the version to the digest, so a signature for one version does not
    // verify the same file under another.
    return "qorvel-edition\n" + version + "\n" + sha512;
}

std::string fileSha512(const std::string& path, std::string& error)
{
    if (!initSodium()) {
        error = "无法初始化校验库";
        return {};
    }
    const MappedFile file(path);
    if (!file.ok()) {
        error = path + "：" + file.error();
        return {};
    }
    // An empty file has no mapping, so the hash gets a pointer to a static byte with length 0
    // instead of a null pointer.
    static const unsigned char empty = 0;
    unsigned char digest[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(digest, file.size() ? file.data() : &empty, file.size());
    // The digest is returned as raw bytes, not hex, and is never empty on success; an empty string
    // is how callers see a failure.
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

bool verifyEdition(const std::string& path, const EditionSignature& signature, const PublicKey& key,
                   std::string& error)
{
    // The version is checked before the file is hashed, so a record naming a version not newer
    // than kOwnVersion fails without reading the file.
    if (!isNewerVersion(signature.version, kOwnVersion)) {
        error = "版本 " + signature.version + " 不比 " + kOwnVersion + " 新";
        return false;
    }
    if (signature.signature.size() != kSignatureSize) {
        error = "签名长度有误（" + std::to_string(signature.signature.size()) + " 字节）";
        return false;
    }
    const std::string digest = fileSha512(path, error);
    if (digest.empty())
        return false;
    const std::string message = editionMessage(signature.version, digest);
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(signature.signature.data()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(),
            key.data()) != 0) {
        error = "签名与文件不符";
        return false;
    }
    return true;
}
