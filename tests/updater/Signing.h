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
