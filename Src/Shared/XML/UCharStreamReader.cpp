#include "UCharStreamReader.h"

TCharStreamReader::TCharStreamReader(TStream& stream)
    : stream_(stream), startPos_(static_cast<int32_t>(stream.Position())), buffer_(BufferSize)
{
    FillBuffer();
}

TCharStreamReader::~TCharStreamReader()
{
    // The read-ahead must not be lost to whoever reads the stream next.
    stream_.SetPosition(static_cast<int64_t>(startPos_) + consumed_);
}

void TCharStreamReader::FillBuffer()
{
    // A short read is only a smaller buffer; a read of nothing is the end of the data.
    const int32_t count = stream_.Read(buffer_.data(), BufferSize);
    lastIndex_ = count - 1;
    bufIndex_ = 0;
}

char TCharStreamReader::ReadChar()
{
    if (lastIndex_ < 0) return '\0';
    char c = buffer_[bufIndex_];
    ++bufIndex_;
    ++consumed_;
    if (c == '\n') ++lineFeeds_;  // counted before folding, for the line numbers of errors
    if (c >= 9 && c <= 13) c = ' ';
    // Refilling as soon as the last byte is taken makes the end of the data visible to the next call.
    if (bufIndex_ > lastIndex_) FillBuffer();
    return c;
}
