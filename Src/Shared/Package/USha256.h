// SHA-256 (FIPS 180-4), our own small implementation: the builder, which runs on any host, and
// Install.exe, which checks the data file beside it, must compute the same digest, and zlib is
// the only library both may rely on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TSha256 {
public:
    using TDigest = std::array<uint8_t, 32>;

    TSha256();

    // Feeds count bytes; any split of the input gives the same digest.
    void Add(const void* data, size_t count);
    // The digest of everything added. The object is spent afterwards.
    TDigest Finish();

    // Lower-case hexadecimal, 64 characters.
    static std::string Hex(const TDigest& digest);

private:
    void Compress(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> block_{};
    size_t blockUsed_ = 0;
    uint64_t length_ = 0;
};
