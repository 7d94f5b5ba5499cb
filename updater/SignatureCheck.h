#pragma once

#include <array>
#include <optional>
#include <string>

using PublicKey = std::array<unsigned char, 32>;

// Size in bytes of a detached Ed25519 signature.
inline constexpr std::size_t kSignatureSize = 64;

// The release public key: $QORVEL_PUBLIC_KEY (64 hex digits) when set and not empty, else
// the built-in key. False with a reason in `error` when the override is malformed.
bool releasePublicKey(PublicKey& key, std::string& error);

// Parses 64 hex digits into `key`; false when the text is anything else.
bool parsePublicKey(const std::string& hex, PublicKey& key);

// The edition this updater belongs to; only a newer one is installed.
inline constexpr const char* kOwnVersion = "3.8";

// The published ".sig" file: the 64 signature bytes, then the edition's
// version ("3.9": digits separated by dots, at most kMaxVersionLength bytes).
// The signature covers editionMessage(version, the edition's bytes), so an
// older signed edition cannot pass for a newer one.
inline constexpr std::size_t kMaxVersionLength = 16;
inline constexpr std::size_t kMaxSignatureFileSize = kSignatureSize + kMaxVersionLength;

struct EditionSignature {
    std::string signature; // kSignatureSize bytes
    std::string version;
};

// Splits a downloaded ".sig" file; nothing when its size or version is malformed.
std::optional<EditionSignature> parseEditionSignature(const std::string& content);

// True when dotted version `a` is newer than `b` ("3.10" > "3.9" > "3.8").
bool isNewerVersion(const std::string& a, const std::string& b);

// The signed message: "qorvel-edition\n" + version + "\n" + SHA-512 of the
// edition (64 raw bytes).
std::string editionMessage(const std::string& version, const std::string& sha512);

// SHA-512 of a whole file (64 raw bytes); empty with a reason when unreadable.
std::string fileSha512(const std::string& path, std::string& error);

// Checks that the edition at `path` is newer than kOwnVersion and that the
// signature binds its version and content to `key`. False with a reason.
bool verifyEdition(const std::string& path, const EditionSignature& signature, const PublicKey& key,
                   std::string& error);
