#pragma once

#include <array>
#include <string>

using PublicKey = std::array<unsigned char, 32>;

// Size in bytes of a detached Ed25519 signature.
inline constexpr std::size_t kSignatureSize = 64;

// The release public key: $QORVEL_PUBLIC_KEY (64 hex digits) when set and not empty, else
// the built-in key. False with a reason in `error` when the override is malformed.
bool releasePublicKey(PublicKey& key, std::string& error);

// Parses 64 hex digits into `key`; false when the text is anything else.
bool parsePublicKey(const std::string& hex, PublicKey& key);

// Checks the detached Ed25519 signature `signature` (kSignatureSize bytes) of the whole
// content of the file `path` against `key`. False with a reason in `error` when the file
// cannot be read, the signature has the wrong size or does not match.
bool verifyFileSignature(const std::string& path, const std::string& signature,
                         const PublicKey& key, std::string& error);
