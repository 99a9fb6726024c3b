// Reads members out of a data blob the way the engine does: from `pos`, until `size` bytes of
// content have been produced; whatever follows in the blob is never looked at.
#pragma once

#include <cstdint>

#include "FileBytes.h"

class TBlobReader {
public:
    explicit TBlobReader(const Bytes& blob) : blob_(blob) {}

    // Raises EPackaging when the member lies outside the blob, ends early or is no zlib stream.
    Bytes Member(int32_t pos, int32_t size, bool compressed) const;

private:
    Bytes Stored(size_t pos, size_t size) const;
    Bytes Inflated(size_t pos, size_t size) const;

    const Bytes& blob_;
};
