#pragma once

#include <string>

// Names inside the update folder.
inline constexpr const char* kUpdaterFileName = "qorvel3.8";
inline constexpr const char* kConfigFileName = "config.ini";
inline constexpr const char* kEditionFileName = "qorvelV.3.8";
inline constexpr const char* kEditionStagingName = "qorvelV.3.8.part";
inline constexpr const char* kSignatureStagingName = "qorvelV.3.8.sig.part";
// The signature of the installed edition, kept beside it: it names its version.
inline constexpr const char* kEditionRecordName = "qorvelV.3.8.sig";
// The record of an edition being installed, until it takes kEditionRecordName.
inline constexpr const char* kPendingRecordName = "qorvelV.3.8.sig.new";
// Locked by the one updater that works on the folder.
inline constexpr const char* kLockFileName = "qorvel3.8.lock";

// A transfer that receives less than 1 KB in this time ends as stalled.
inline constexpr int kStallTimeoutMs = 60000;

// The address of the new edition: $QORVEL_UPDATE_URL when set and not empty, else the
// built-in address. The signature lies at the same address followed by ".sig".
std::string updateAddress();

// The update folder, without a closing slash: $QORVEL_DIR when set and not empty, else
// "qorvel3.8" in the user's home folder.
std::string updateFolderPath();

// The stall time of a transfer in milliseconds: $QORVEL_STALL_MS when set to a positive
// number, else kStallTimeoutMs.
int stallTimeoutMs();

// `folder` + "/" + `name`.
std::string pathInFolder(const std::string& folder, const std::string& name);
