#pragma once

#include <sodium.h>

#include <array>
#include <string>

// A fresh Ed25519 key pair for one test.
struct TestKeyPair {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};

    TestKeyPair()
    {
        if (sodium_init() < 0)
            std::abort();
        crypto_sign_keypair(publicKey.data(), secretKey.data());
    }

    std::string publicHex() const
    {
        char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
        sodium_bin2hex(hex, sizeof hex, publicKey.data(), publicKey.size());
        return hex;
    }

    // The ".sig" file of an edition: the signature of its version and
    // content, then the version.
    std::string signEdition(const std::string& content, const std::string& version = "3.9") const
    {
        unsigned char digest[crypto_hash_sha512_BYTES];
        crypto_hash_sha512(digest, reinterpret_cast<const unsigned char*>(content.data()),
                           content.size());
        const std::string message =
            "qorvel-edition\n" + version + "\n" +
            std::string(reinterpret_cast<const char*>(digest), sizeof digest);
        return sign(message) + version;
    }

    // The detached signature of `content`, 64 bytes.
    std::string sign(const std::string& content) const
    {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                             secretKey.data());
        return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
    }
};
