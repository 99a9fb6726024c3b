// TCharStreamWriter: collects the output of the tag tree and hands it to a stream in blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Stream.h"

class TCharStreamWriter {
public:
    static constexpr int32_t BufferSize = 4096;

    explicit TCharStreamWriter(TStream& stream);
    // Writes nothing: a write error found here could not be reported, so the caller ends its
    // output with Flush, and whatever it did not flush is discarded.
    ~TCharStreamWriter() = default;
    TCharStreamWriter(const TCharStreamWriter&) = delete;
    TCharStreamWriter& operator=(const TCharStreamWriter&) = delete;

    void WriteChar(char c);
    void WriteString(const std::string& s);
    // The only line ending ever produced: CR LF.
    void WriteEOL();
    void WriteLine(const std::string& s);
    // Hands the buffered bytes to the stream; raises EWriteError "Stream write error" when the
    // stream accepts fewer, and then keeps them buffered.
    void Flush();

private:
    TStream& stream_;  // borrowed
    std::vector<char> buffer_;
    int32_t count_ = 0;
};
