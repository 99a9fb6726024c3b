#include "UCharStreamWriter.h"

#include <exception>

#include "Exception.h"

TCharStreamWriter::TCharStreamWriter(TStream& stream)
    : stream_(stream), buffer_(BufferSize), uncaughtAtCreation_(std::uncaught_exceptions())
{
}

TCharStreamWriter::~TCharStreamWriter() noexcept(false)
{
    if (std::uncaught_exceptions() == uncaughtAtCreation_) {
        Flush();
        return;
    }
    try {
        Flush();
    } catch (const Exception&) {
        // Unwinding already: the error in flight is the one the caller must see.
    }
}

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
