// Builds the data blob: each packaged file becomes one zlib stream at the maximum level,
// appended where the previous member ends, the first at offset 0.
#pragma once

#include <cstdint>
#include <string>

#include "FileBytes.h"

// Where a member lies and what it unpacks to, as the script's `pos` and `size` record it.
struct TBlobMember {
    int32_t Pos = 0;
    int32_t Size = 0;
};

class TBlobWriter {
public:
    // Appends the content as one complete zlib stream. The name only labels errors: the script's
    // integers are signed 32-bit, so a file or blob beyond 2 GiB - 1 is refused.
    TBlobMember AddCompressed(const Bytes& content, const std::string& name);

    const Bytes& Data() const { return data_; }

private:
    Bytes data_;
};
