/*
 * Keeps the installed edition and its signed record consistent on disk. Records are read with
 * readRecord and accepted only when verifyEdition confirms them against the edition file, which
 * gives installedVersion. installVerifiedEdition writes a pending record, then renames the staging
 * file over the edition and the pending record over the kept record, syncing the folder between
 * steps; finishInterruptedInstall settles a pending record left behind by a stop between those
 * renames. stopsAt lets tests halt the install at each step.
 */
#include "updater/InstalledEdition.h"

#include "updater/FailureText.h"
#include "updater/UpdateFolder.h"
#include "updater/UpdateLocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace
{

testing::InstallStop stopAt = testing::InstallStop::None;
std::function<void()> atStop;

// True only at the point chosen by setInstallStop, after running its hook; the caller then returns
// at once, leaving files as a kill would.
bool stopsAt(testing::InstallStop point)
{
    if (stopAt != point)
        return false;
    if (atStop)
        atStop();
    return true;
}

// A record file: read only when it is a regular file, at most kMaxSignatureFileSize + 1 bytes.
std::optional<EditionSignature> readRecord(const std::string& path)
{
    // O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps the open from blocking on a FIFO;
    // anything not regular leaves content empty, which parseEditionSignature rejects.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat status = {};
    std::string content;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        char buffer[kMaxSignatureFileSize + 1];
        ssize_t n;
        // Reading stops at one byte past the largest valid size, so an oversized file is still
        // seen as too large and rejected by the parser.
        while (content.size() < sizeof buffer &&
               (n = ::read(fd, buffer, sizeof buffer - content.size())) > 0)
            content.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return parseEditionSignature(content);
}

// The record at `name` in `folder` when it verifies the installed edition.
std::optional<EditionSignature> matchingRecord(const std::string& folder, const char* name,
                                               const PublicKey& key)
{
    auto record = readRecord(pathInFolder(folder, name));
    std::string error;
    if (!record || !verifyEdition(pathInFolder(folder, kEditionFileName), *record, key, error))
        return std::nullopt;
    return record;
}

} // namespace

std::string installedVersion(const std::string& folder, const PublicKey& key)
{
    // The kept record is tried first; the pending one covers an install stopped after the edition
    // rename but before the record rename.
    for (const char* name : {kEditionRecordName, kPendingRecordName})
        if (const auto record = matchingRecord(folder, name, key))
            return record->version;
    return kOwnVersion;
}

bool writeEditionRecord(const std::string& path, const EditionSignature& signature,
                        std::string& error)
{
    // The record is the raw signature bytes followed directly by the version text, the layout
    // parseEditionSignature splits at kSignatureSize.
    const std::string content = signature.signature + signature.version;
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    bool ok = fd >= 0 && ::write(fd, content.data(), content.size()) == ssize_t(content.size()) &&
              ::fsync(fd) == 0;
    if (!ok)
        error = path + "：" + systemErrorText(errno);
    // The file is closed whenever it was opened; a close error replaces the message only when the
    // write and fsync succeeded.
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        error = path + "：" + systemErrorText(errno);
        ok = false;
    }
    return ok;
}

bool installVerifiedEdition(const std::string& folder, const EditionSignature& signature,
                            std::string& error)
{
    const std::string pending = pathInFolder(folder, kPendingRecordName);
    const std::string staging = pathInFolder(folder, kEditionStagingName);
    const std::string edition = pathInFolder(folder, kEditionFileName);
    // The pending record must be durable before the edition changes, so that a kill after the
    // rename still leaves a record that verifies the new edition.
    if (!writeEditionRecord(pending, signature, error) || !syncFolder(folder, error) ||
        !prepareEdition(staging, error)) {
        removeFileQuietly(pending);
        return false;
    }
    if (stopsAt(testing::InstallStop::AfterPendingRecord))
        return false;
    // The old record verifies the old edition until this rename, the pending one the new
    // edition from then on.
    if (::rename(staging.c_str(), edition.c_str()) != 0) {
        error = edition + "：" + systemErrorText(errno);
        removeFileQuietly(pending);
        return false;
    }
    // A failed sync is remembered but does not stop the record rename, since the new edition is
    // already in place.
    bool synced = syncFolder(folder, error);
    if (stopsAt(testing::InstallStop::AfterEditionRename))
        return false;
    const std::string record = pathInFolder(folder, kEditionRecordName);
    if (::rename(pending.c_str(), record.c_str()) != 0) {
        error = record + "：" + systemErrorText(errno);
        // The pending record is kept here, so installedVersion and finishInterruptedInstall still
        // find a record for the new edition.
        return false; // the pending record still names the new edition
    }
    std::string syncError;
    // Only the first sync error is reported; a later one does not overwrite it.
    if (!syncFolder(folder, syncError) && synced) {
        error = syncError;
        synced = false;
    }
    if (stopsAt(testing::InstallStop::AfterRecordRename))
        return false;
    return synced;
}

void finishInterruptedInstall(const std::string& folder, const PublicKey& key)
{
    const std::string pending = pathInFolder(folder, kPendingRecordName);
    std::string error;
    // A pending record that does not verify the current edition belongs to an install stopped
    // before its edition rename, so it is removed.
    if (matchingRecord(folder, kPendingRecordName, key))
        renameDurably(pending, pathInFolder(folder, kEditionRecordName), error);
    else
        removeFileQuietly(pending);
}

void testing::setInstallStop(InstallStop stop, std::function<void()> hook)
{
    stopAt = stop;
    atStop = std::move(hook);
}
