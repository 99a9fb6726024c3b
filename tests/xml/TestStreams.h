// Memory streams that show what the markup layer does to a stream: block sizes, refusals.
#pragma once

#include <cstdint>
#include <vector>

#include "MemoryStream.h"

// Records the size of every write it receives; while refusing, it accepts one byte less than given.
class TRecordingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;

    int32_t Write(const void* buffer, int32_t count) override
    {
        writes.push_back(count);
        if (refuse && count > 0) return TMemoryStream::Write(buffer, count - 1);
        return TMemoryStream::Write(buffer, count);
    }

    std::vector<int32_t> writes;
    bool refuse = false;
};
