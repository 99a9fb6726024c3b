/*
 * Serves reads from one stretch of a borrowed stream, keeping a position of its own.
 */
#include "StreamRange.h"

#include <algorithm>

TStreamRange::TStreamRange(TStream& base, int64_t offset, int64_t length)
    : base_(base), offset_(offset), length_(length)
{
}

int32_t TStreamRange::Read(void* buffer, int32_t count)
{
    const int64_t available = length_ - position_;
    // The end of the stretch reads as 0 bytes.
    if (count <= 0 || available <= 0) return 0;
    const int32_t wanted = int32_t(std::min<int64_t>(count, available));
    // The base is shared with other readers: every read positions it afresh.
    base_.SetPosition(offset_ + position_);
    const int32_t read = base_.Read(buffer, wanted);
    // A negative result is passed on without moving the position back.
    position_ += read > 0 ? read : 0;
    return read;
}

int32_t TStreamRange::Write(const void*, int32_t)
{
    return 0;
}

int64_t TStreamRange::Seek(int64_t offset, SeekOrigin origin)
{
    int64_t base = 0;
    if (origin == SeekOrigin::Current) base = position_;
    if (origin == SeekOrigin::End) base = length_;
    // With length 100, seeking 5 past the end gives 100.
    position_ = std::clamp<int64_t>(base + offset, 0, length_);
    return position_;
}
