#include "BlobWriter.h"

#include <limits>
#include <vector>

#include <zlib.h>

#include "Format.h"
#include "PackageFormat.h"
#include "PackagingError.h"
#include "Stream.h"

namespace {
const char* const STooLarge = "%s is too large for a package (2 GiB at most)";
const char* const SBlobTooLarge = "The package's data grows beyond 2 GiB at %s";
const char* const SCannotCompress = "Cannot compress %s";

constexpr int64_t MaxScriptInteger = std::numeric_limits<int32_t>::max();
constexpr int32_t BlockSize = 1024 * 1024;

// A zlib deflating stream at the package's level, ended on every path.
class TDeflater {
public:
    explicit TDeflater(const std::string& name)
    {
        if (deflateInit(&stream_, PackageFormat::CompressionLevel) != Z_OK)
            throw EPackaging(FormatText(SCannotCompress, {name}));
    }
    ~TDeflater() { deflateEnd(&stream_); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;
    z_stream& Stream() { return stream_; }

private:
    z_stream stream_{};
};
}

TBlobWriter::TBlobWriter(TStream& out, TProgress progress) : out_(out), progress_(std::move(progress)) {}

TBlobMember TBlobWriter::Add(TStream& source, const std::string& name)
{
    TBlobMember member;
    member.Pos = int32_t(end_);
    const int64_t start = source.Position();
    out_.SetPosition(end_);
    const int64_t packed = Compress(source, name);
    const int64_t size = source.Position() - start;
    member.Size = int32_t(size);
    member.Compressed = packed < size;
    if (member.Compressed) {
        end_ += packed;
    } else {
        out_.SetPosition(end_);
        source.SetPosition(start);
        Store(source, size);
        end_ += size;
    }
    if (end_ > MaxScriptInteger) throw EPackaging(FormatText(SBlobTooLarge, {name}));
    return member;
}

// Returns the length of the zlib stream written.
int64_t TBlobWriter::Compress(TStream& source, const std::string& name)
{
    TDeflater deflater(name);
    z_stream& zlib = deflater.Stream();
    std::vector<uint8_t> input(BlockSize);
    std::vector<uint8_t> output(BlockSize);
    int64_t read = 0;
    int64_t written = 0;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const int32_t count = source.Read(input.data(), BlockSize);
        read += count;
        if (read > MaxScriptInteger) throw EPackaging(FormatText(STooLarge, {name}));
        if (progress_ && count > 0) progress_(uint64_t(count));
        flush = count < BlockSize ? Z_FINISH : Z_NO_FLUSH;
        zlib.next_in = input.data();
        zlib.avail_in = uInt(count);
        do {
            zlib.next_out = output.data();
            zlib.avail_out = uInt(output.size());
            if (deflate(&zlib, flush) == Z_STREAM_ERROR) throw EPackaging(FormatText(SCannotCompress, {name}));
            const int32_t produced = BlockSize - int32_t(zlib.avail_out);
            out_.WriteBuffer(output.data(), produced);
            written += produced;
        } while (zlib.avail_out == 0);
    }
    return written;
}

void TBlobWriter::Store(TStream& source, int64_t size)
{
    std::vector<uint8_t> buffer(size_t(std::min<int64_t>(size, BlockSize)));
    for (int64_t left = size; left > 0;) {
        const int32_t block = int32_t(std::min<int64_t>(left, BlockSize));
        source.ReadBuffer(buffer.data(), block);
        out_.WriteBuffer(buffer.data(), block);
        left -= block;
    }
}
