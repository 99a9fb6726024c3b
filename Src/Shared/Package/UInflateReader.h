// Reads the inflated bytes of one zlib stream that starts at the current position of a source
// stream. Input is taken in fixed-size blocks, so memory stays constant whatever the length
// of the stream. The engine extracts members through it, and so does the package builder.
#pragma once

#include <cstdint>
#include <vector>

#include <zlib.h>

#include "Exception.h"

class TStream;

// A zlib stream that is not valid, its checksum included. Its message is zlib's own word for
// it: "error".
class EInflateError : public Exception { public: using Exception::Exception; };

class TInflateReader {
public:
    explicit TInflateReader(TStream& source);
    ~TInflateReader();
    TInflateReader(const TInflateReader&) = delete;
    TInflateReader& operator=(const TInflateReader&) = delete;

    // Fills buffer with up to count inflated bytes; fewer only at the end of the zlib stream.
    // When the stream ends right after the last byte returned, its Adler-32 trailer has been
    // read and checked before Read returns, wherever the trailer lies in the source: a wrong
    // checksum raises EInflateError, a source that ends before the trailer EReadError
    // "Stream read error". A stream that goes on is not examined further.
    int32_t Read(void* buffer, int32_t count);

    // Starts on a new zlib stream at the source's current position, as a new reader would,
    // dropping what was read ahead for the previous one. The input block and zlib's state are
    // kept, so a run of many small members does not allocate them for each.
    void Restart();

    // True once the stream's end, its checksum checked, has been reached.
    bool Finished() const { return finished_; }

private:
    bool RefillInput();
    void Inflate();
    void ReadOnToTrailer();

    TStream& source_;
    z_stream zlib_{};
    std::vector<unsigned char> input_;
    bool finished_ = false;
};
