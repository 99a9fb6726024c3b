// Builds the data blob: each packaged file becomes one member, appended where the previous one
// ends, the first at offset 0. A member is a zlib stream at the maximum level, or the file's
// bytes as they are when compressing does not make them smaller.
//
// Sources are read and members written in blocks, so memory stays the same whatever the size
// of the files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TStream;

// Where a member lies and what it unpacks to, as the script's `pos`, `size` and `compressed`
// record it.
struct TBlobMember {
    int32_t Pos = 0;
    int32_t Size = 0;
    bool Compressed = false;
};

class TBlobWriter {
public:
    // Called with the number of source bytes read since the last call.
    using TProgress = std::function<void(uint64_t bytes)>;

    // The blob is written into out from its start; out must allow seeking back (a member that
    // does not shrink is written again, stored).
    explicit TBlobWriter(TStream& out, TProgress progress = nullptr);

    // Appends the rest of source as one member. The name only labels errors: the script's
    // integers are signed 32-bit, so a file or blob beyond 2 GiB - 1 is refused.
    TBlobMember Add(TStream& source, const std::string& name);

    // The blob's length. The stream may hold more bytes beyond it (the end of a compressed
    // attempt that a stored member replaced): they are not part of the blob.
    int64_t Size() const { return end_; }

private:
    int64_t Compress(TStream& source, const std::string& name);
    void Store(TStream& source, int64_t size);

    TStream& out_;
    TProgress progress_;
    int64_t end_ = 0;
};
