/*
 * Inflates straight into the caller's buffer, taking another block from the source only when zlib
 * has used up the last one.
 */
#include "UInflateReader.h"

#include "Stream.h"

namespace {

const int32_t InputBlockSize = 64 * 1024;

[[noreturn]] void RaiseInflateError()
{
    throw EInflateError("error");
}

}  // namespace

TInflateReader::TInflateReader(TStream& source) : source_(source), input_(InputBlockSize)
{
    if (inflateInit(&zlib_) != Z_OK)
        throw EOutOfMemory(SOutOfMemory);
}

TInflateReader::~TInflateReader()
{
    inflateEnd(&zlib_);
}

// False at the end of the source: the zlib stream was cut short.
bool TInflateReader::RefillInput()
{
    // May read past the zlib stream's end, so the source's position afterwards does not mark that
    // end.
    int32_t read = source_.Read(input_.data(), InputBlockSize);
    zlib_.next_in = input_.data();
    zlib_.avail_in = static_cast<uInt>(read);
    return read > 0;
}

int32_t TInflateReader::Read(void* buffer, int32_t count)
{
    zlib_.next_out = static_cast<Bytef*>(buffer);
    zlib_.avail_out = static_cast<uInt>(count);
    while (zlib_.avail_out > 0 && !finished_) {
        if (zlib_.avail_in == 0 && !RefillInput())
            break;
        int result = inflate(&zlib_, Z_NO_FLUSH);
        // Stays set, so later calls return 0 without touching zlib or the source.
        if (result == Z_STREAM_END)
            finished_ = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            RaiseInflateError();
    }
    // A source cut short raises no error: with 60 of 100 bytes inflated, this returns 60.
    return count - static_cast<int32_t>(zlib_.avail_out);
}
