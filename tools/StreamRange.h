// A stretch of another stream seen as a stream of its own: the data blob inside a package file.
// Reads stop at the stretch's end, so a member can never reach past the blob.
#pragma once

#include "Stream.h"

class TStreamRange : public TStream {
public:
    TStreamRange(TStream& base, int64_t offset, int64_t length);

    int32_t Read(void* buffer, int32_t count) override;
    // Read-only: writes are refused (0 bytes accepted).
    int32_t Write(const void* buffer, int32_t count) override;
    // Positions count from the stretch's start and stay within 0 .. its length.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

private:
    TStream& base_;
    int64_t offset_;
    int64_t length_;
    int64_t position_ = 0;
};
