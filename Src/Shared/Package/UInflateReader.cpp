#include "UInflateReader.h"

#include "Stream.h"
#include "USharedMessages.h"

namespace {

const int32_t InputBlockSize = 64 * 1024;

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

void TInflateReader::Restart()
{
    if (inflateReset(&zlib_) != Z_OK)
        throw EInflateError(SInflateError);
    zlib_.next_in = nullptr;
    zlib_.avail_in = 0;
    finished_ = false;
}

// False at the end of the source: the zlib stream was cut short.
bool TInflateReader::RefillInput()
{
    int32_t read = source_.Read(input_.data(), InputBlockSize);
    zlib_.next_in = input_.data();
    zlib_.avail_in = static_cast<uInt>(read > 0 ? read : 0);
    return read > 0;
}

// A checksum that does not match ends in Z_DATA_ERROR like any other damage.
void TInflateReader::Inflate()
{
    int result = inflate(&zlib_, Z_NO_FLUSH);
    if (result == Z_STREAM_END)
        finished_ = true;
    else if (result != Z_OK && result != Z_BUF_ERROR)
        throw EInflateError(SInflateError);
}

int32_t TInflateReader::Read(void* buffer, int32_t count)
{
    zlib_.next_out = static_cast<Bytef*>(buffer);
    zlib_.avail_out = static_cast<uInt>(count > 0 ? count : 0);
    while (zlib_.avail_out > 0 && !finished_) {
        if (zlib_.avail_in == 0 && !RefillInput())
            break;
        Inflate();
    }
    const int32_t produced = count - static_cast<int32_t>(zlib_.avail_out);
    if (count > 0 && produced == count && !finished_)
        ReadOnToTrailer();
    return produced;
}

// The caller may want no byte after these: when the stream ends here, its trailer can still lie
// in input not read yet, and stopping now would leave the checksum unchecked. With no room for
// output, zlib runs through the end of the block and the trailer and checks it; a stream with
// more to give stops at its next byte instead, still holding unread input.
void TInflateReader::ReadOnToTrailer()
{
    while (!finished_) {
        if (zlib_.avail_in == 0 && !RefillInput())
            throw EReadError(SStreamReadError);
        Inflate();
        if (zlib_.avail_in > 0 && !finished_)
            return;
    }
}
