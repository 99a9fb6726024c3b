// Reads the inflated bytes of one zlib stream that starts at the current position of a source
// stream. Input is taken in fixed-size blocks, so memory stays constant whatever the length
// of the stream.
#pragma once

#include <cstdint>
#include <vector>

#include <zlib.h>

#include "Exception.h"

class TStream;

// A zlib stream that is not valid. Its message is zlib's own word for it: "error".
class EInflateError : public Exception { public: using Exception::Exception; };

class TInflateReader {
public:
    explicit TInflateReader(TStream& source);
    ~TInflateReader();
    TInflateReader(const TInflateReader&) = delete;
    TInflateReader& operator=(const TInflateReader&) = delete;

    // Fills buffer with up to count inflated bytes; fewer only at the end of the zlib stream.
    int32_t Read(void* buffer, int32_t count);

private:
    bool RefillInput();

    TStream& source_;
    z_stream zlib_{};
    std::vector<unsigned char> input_;
    bool finished_ = false;
};
