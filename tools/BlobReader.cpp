/*
 * Cuts one member out of a data blob held in memory. Member checks the position and size and then
 * hands over to Stored, which copies the bytes, or to Inflated, which unpacks them through a
 * TInflater; both rely on a position inside the blob.
 */
#include "BlobReader.h"

#include <string>

#include <zlib.h>

#include "Format.h"
#include "PackagingError.h"

namespace {
// A zlib inflating stream, ended on every path.
class TInflater {
public:
    TInflater()
    {
        if (inflateInit(&stream_) != Z_OK) throw EPackaging("Cannot start inflating");
    }
    ~TInflater() { inflateEnd(&stream_); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    z_stream& Stream() { return stream_; }

private:
    z_stream stream_{};
};

std::string Text(size_t value) { return std::to_string(value); }
}

Bytes TBlobReader::Member(int32_t pos, int32_t size, bool compressed) const
{
    if (pos < 0 || size < 0)
        throw EPackaging(FormatText("Invalid member position %s or size %s",
                                    {std::to_string(pos), std::to_string(size)}));
    // Tested before the position, because an empty member at the end of the blob has a position
    // equal to the blob's size.
    if (size == 0) return Bytes();
    if (size_t(pos) >= blob_.size())
        throw EPackaging(FormatText("Member at %s lies beyond the end of the data (%s bytes)",
                                    {Text(size_t(pos)), Text(blob_.size())}));
    return compressed ? Inflated(size_t(pos), size_t(size)) : Stored(size_t(pos), size_t(size));
}

Bytes TBlobReader::Stored(size_t pos, size_t size) const
{
    // The position is below the blob's size, so the subtraction cannot wrap. With 100 bytes,
    // position 90 and size 20, only 10 remain and the member is refused.
    if (blob_.size() - pos < size)
        throw EPackaging(FormatText("Stored member at %s ends before its %s bytes",
                                    {Text(pos), Text(size)}));
    return Bytes(blob_.begin() + std::ptrdiff_t(pos), blob_.begin() + std::ptrdiff_t(pos + size));
}

Bytes TBlobReader::Inflated(size_t pos, size_t size) const
{
    Bytes content(size);
    TInflater inflater;
    z_stream& stream = inflater.Stream();
    // The blob never exceeds 2 GiB, so its lengths fit zlib's counters.
    stream.next_in = const_cast<Bytef*>(blob_.data() + pos);
    stream.avail_in = uInt(blob_.size() - pos);
    stream.next_out = content.data();
    stream.avail_out = uInt(size);
    // Ends once the content is full. A stream that ends early or runs out of input leaves the loop
    // with space to spare, which the check below turns into an error.
    while (stream.avail_out > 0) {
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END || result == Z_BUF_ERROR) break;
        if (result != Z_OK)
            throw EPackaging(FormatText("Member at %s is no valid zlib stream", {Text(pos)}));
    }
    if (stream.avail_out > 0)
        throw EPackaging(FormatText("Compressed member at %s ends before its %s bytes",
                                    {Text(pos), Text(size)}));
    return content;
}
