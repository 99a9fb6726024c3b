// The image checksum of the optional header, summed while the file is written: 16-bit
// little-endian words added with end-around carry, then the file's length added.
#pragma once

#include <cstddef>
#include <cstdint>

class TPeChecksum {
public:
    // The bytes that follow those added so far; the checksum field itself must be added as 0.
    void Add(const uint8_t* bytes, size_t count);
    void AddZeros(uint64_t count);
    // The checksum of a file made of everything added.
    uint32_t Value() const;

private:
    uint64_t sum_ = 0;
    uint64_t length_ = 0;
};
