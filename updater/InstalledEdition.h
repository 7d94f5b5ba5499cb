#pragma once

#include "updater/SignatureCheck.h"

#include <string>

// The version of the edition installed in `folder`: the version that its kept signature
// (kEditionRecordName) names when that signature verifies the installed file with `key`;
// kOwnVersion when there is no such edition (none installed yet, or its record is lost or
// does not match the file).
std::string installedVersion(const std::string& folder, const PublicKey& key);

// Writes the ".sig" content of `signature` (the signature bytes, then the version) to `path`
// and flushes it. False with a reason in `error`.
bool writeEditionRecord(const std::string& path, const EditionSignature& signature,
                        std::string& error);
