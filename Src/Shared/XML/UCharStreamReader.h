// TCharStreamReader: buffered, one-character-at-a-time reading of a byte stream for the tokeniser.
#pragma once

#include <cstdint>
#include <vector>

#include "Stream.h"

class TCharStreamReader {
public:
    static constexpr int32_t BufferSize = 4096;

    // Starts at the stream's current position and reads the first block at once.
    explicit TCharStreamReader(TStream& stream);
    // Leaves the stream directly after the last character delivered, however far it read ahead.
    ~TCharStreamReader();
    TCharStreamReader(const TCharStreamReader&) = delete;
    TCharStreamReader& operator=(const TCharStreamReader&) = delete;

    // The next character, or NUL at the end of the data (and on every call after it).
    // Tab, line feed, vertical tab, form feed and carriage return arrive as a space.
    char ReadChar();

    // Characters delivered so far; the end-of-data NUL is not counted.
    int32_t Consumed() const { return consumed_; }
    // The stream position at which reading started.
    int32_t StartPosition() const { return startPos_; }
    // Line feeds delivered so far (as spaces): the line of the last character delivered is one more.
    int32_t LineFeeds() const { return lineFeeds_; }

private:
    void FillBuffer();

    TStream& stream_;  // borrowed
    int32_t startPos_;
    std::vector<char> buffer_;
    int32_t lastIndex_ = -1;  // -1: the last fill delivered nothing
    int32_t bufIndex_ = 0;
    int32_t consumed_ = 0;
    int32_t lineFeeds_ = 0;
};
