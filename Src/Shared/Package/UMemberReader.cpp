#include "UMemberReader.h"

#include <algorithm>

#include "Stream.h"

namespace {

// Copies size bytes from source to target a block at a time; a source that ends first is too short.
template <typename TSource>
void CopyInBlocks(TSource& source, int32_t size, char* block, int32_t blockSize, TStream& target)
{
    for (int32_t left = size; left > 0;) {
        const int32_t count = std::min(left, blockSize);
        if (source.Read(block, count) != count)
            throw EMemberTooShort(SStreamReadError);
        target.WriteBuffer(block, count);
        left -= count;
    }
}

}  // namespace

TMemberReader::TMemberReader(TStream& blob, int32_t blockSize) : blob_(blob), blockSize_(blockSize)
{
    VARNEL_ASSERT(blockSize > 0);
}

TMemberReader::~TMemberReader() = default;

void TMemberReader::Copy(int64_t position, int32_t size, bool compressed, TStream& target)
{
    VARNEL_ASSERT(position >= 0 && size >= 0);
    if (size == 0)
        return;
    blob_.SetPosition(position);
    if (compressed)
        CopyInflated(size, target);
    else
        CopyStored(size, target);
}

void TMemberReader::CopyStored(int32_t size, TStream& target)
{
    CopyInBlocks(blob_, size, Block(size), blockSize_, target);
}

// The inflating reader checks the trailer when the stream ends right after the last byte asked
// for; a stream that has not ended there holds more than size bytes.
void TMemberReader::CopyInflated(int32_t size, TStream& target)
{
    TInflateReader& inflater = Inflater();
    CopyInBlocks(inflater, size, Block(size), blockSize_, target);
    if (!inflater.Finished())
        throw EMemberTooLong(SStreamReadError);
}

TInflateReader& TMemberReader::Inflater()
{
    if (inflater_)
        inflater_->Restart();
    else
        inflater_ = std::make_unique<TInflateReader>(blob_);
    return *inflater_;
}

// Grown to the largest member's size up to the block size, so small members cost a small block.
char* TMemberReader::Block(int32_t size)
{
    const size_t wanted = size_t(std::min(size, blockSize_));
    if (block_.size() < wanted)
        block_.resize(wanted);
    return block_.data();
}
