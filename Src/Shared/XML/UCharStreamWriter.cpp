#include "UCharStreamWriter.h"

TCharStreamWriter::TCharStreamWriter(TStream& stream) : stream_(stream), buffer_(BufferSize) {}

void TCharStreamWriter::WriteChar(char c)
{
    // Flushing only when a byte arrives for a full buffer gives the stream whole blocks.
    if (count_ >= BufferSize) Flush();
    buffer_[count_] = c;
    ++count_;
}

void TCharStreamWriter::WriteString(const std::string& s)
{
    for (char c : s) WriteChar(c);
}

void TCharStreamWriter::WriteEOL()
{
    WriteChar('\r');
    WriteChar('\n');
}

void TCharStreamWriter::WriteLine(const std::string& s)
{
    WriteString(s);
    WriteEOL();
}

void TCharStreamWriter::Flush()
{
    if (count_ > 0) stream_.WriteBuffer(buffer_.data(), count_);
    count_ = 0;
}
