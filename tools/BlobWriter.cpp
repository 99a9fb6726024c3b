#include "BlobWriter.h"

#include <limits>

#include <zlib.h>

#include "Format.h"
#include "PackageFormat.h"
#include "PackagingError.h"

namespace {
constexpr size_t MaxScriptInteger = size_t(std::numeric_limits<int32_t>::max());

Bytes Compress(const Bytes& content, const std::string& name)
{
    uLongf length = compressBound(uLong(content.size()));
    Bytes packed(length);
    if (compress2(packed.data(), &length, content.data(), uLong(content.size()),
                  PackageFormat::CompressionLevel) != Z_OK)
        throw EPackaging(FormatText("Cannot compress %s", {name}));
    packed.resize(length);
    return packed;
}
}

TBlobMember TBlobWriter::AddCompressed(const Bytes& content, const std::string& name)
{
    if (content.size() > MaxScriptInteger)
        throw EPackaging(FormatText("%s is too large for a package (2 GiB at most)", {name}));
    const Bytes packed = Compress(content, name);
    if (data_.size() > MaxScriptInteger - packed.size())
        throw EPackaging(FormatText("The package's data grows beyond 2 GiB at %s", {name}));
    TBlobMember member;
    member.Pos = int32_t(data_.size());
    member.Size = int32_t(content.size());
    data_.insert(data_.end(), packed.begin(), packed.end());
    return member;
}
