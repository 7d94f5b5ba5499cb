#pragma once

#include "updater/SignatureCheck.h"

#include <functional>
#include <string>

// The version of the edition installed in `folder`: the version that its kept record
// (kEditionRecordName), or the record of an install that was interrupted before that record
// was replaced (kPendingRecordName), names when it verifies the installed file with `key`;
// kOwnVersion when there is no such edition (none installed yet, or no record matches it).
std::string installedVersion(const std::string& folder, const PublicKey& key);

// Writes the ".sig" content of `signature` (the signature bytes, then the version) to `path`
// and flushes it. False with a reason in `error`.
bool writeEditionRecord(const std::string& path, const EditionSignature& signature,
                        std::string& error);

// Installs the verified staging file (kEditionStagingName) of `folder` as its edition with
// `signature` as its record, so that at every moment the folder holds an edition and a record
// that verifies it: the new record is written beside the old one (kPendingRecordName), the
// edition replaced in one rename, then the record. False with a reason in `error`; the
// folder then holds the old edition or, when only the last rename failed, the new one with
// its pending record.
bool installVerifiedEdition(const std::string& folder, const EditionSignature& signature,
                            std::string& error);

// Completes an install that was stopped between its renames: a pending record that verifies
// the installed edition becomes its record; any other pending record goes.
void finishInterruptedInstall(const std::string& folder, const PublicKey& key);

namespace testing
{

// Points of installVerifiedEdition at which a test can stop it as a kill would: nothing more
// is done, not even the clean-up.
enum class InstallStop { None, AfterPendingRecord, AfterEditionRename, AfterRecordRename };

// Makes every following installVerifiedEdition stop at `stop` (None: run normally), after
// calling `atStop` when given.
void setInstallStop(InstallStop stop, std::function<void()> atStop = {});

} // namespace testing
