#include "PeChecksum.h"

void TPeChecksum::Add(const uint8_t* bytes, size_t count)
{
    // A byte at an even file offset is the low half of its word, at an odd one the high half.
    uint64_t sum = sum_;
    size_t i = 0;
    if (count > 0 && (length_ & 1) != 0) {
        sum += uint64_t(bytes[0]) << 8;
        i = 1;
    }
    for (; i + 1 < count; i += 2) sum += uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8;
    if (i < count) sum += bytes[i];
    // Folding keeps the sum small; the end-around carry makes it the same as folding per word.
    sum_ = (sum & 0xFFFFFFFF) + (sum >> 32);
    length_ += count;
}

void TPeChecksum::AddZeros(uint64_t count)
{
    length_ += count;
}

uint32_t TPeChecksum::Value() const
{
    uint64_t sum = sum_;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + length_);
}
