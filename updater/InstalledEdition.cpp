#include "updater/InstalledEdition.h"

#include "updater/FailureText.h"

#include "updater/UpdateLocation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

std::string installedVersion(const std::string& folder, const PublicKey& key)
{
    std::ifstream in(pathInFolder(folder, kEditionRecordName), std::ios::binary);
    std::string content;
    char c;
    while (content.size() <= kMaxSignatureFileSize && in.get(c))
        content.push_back(c);
    const auto signature = parseEditionSignature(content);
    std::string error;
    if (!signature ||
        !verifyEdition(pathInFolder(folder, kEditionFileName), *signature, key, error))
        return kOwnVersion;
    return signature->version;
}

bool writeEditionRecord(const std::string& path, const EditionSignature& signature,
                        std::string& error)
{
    const std::string content = signature.signature + signature.version;
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    bool ok = fd >= 0 && ::write(fd, content.data(), content.size()) == ssize_t(content.size()) &&
              ::fsync(fd) == 0;
    if (!ok)
        error = path + "：" + systemErrorText(errno);
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        error = path + "：" + systemErrorText(errno);
        ok = false;
    }
    return ok;
}
