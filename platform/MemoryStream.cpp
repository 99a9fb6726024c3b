/*
 * Reads and writes share one position over a growable byte vector, and Seek moves it without
 * touching the data. The position may lie beyond the end: Read then returns 0, while Write fills
 * the gap with zero bytes.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

int32_t TMemoryStream::Read(void* buffer, int32_t count)
{
    const int64_t available = static_cast<int64_t>(data_.size()) - position_;
    if (count <= 0 || available <= 0) return 0;
    const int32_t taken = static_cast<int32_t>(std::min<int64_t>(count, available));
    std::memcpy(buffer, data_.data() + position_, taken);
    position_ += taken;
    return taken;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0) return 0;
    const size_t end = static_cast<size_t>(position_) + static_cast<size_t>(count);
    // With 4 bytes held and position 6, writing 3 grows the data to 9.
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, count);
    position_ = static_cast<int64_t>(end);
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin)
{
    int64_t base = 0;
    if (origin == SeekOrigin::Current) base = position_;
    if (origin == SeekOrigin::End) base = static_cast<int64_t>(data_.size());
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}
