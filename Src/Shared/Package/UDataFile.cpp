/*
 * Turns a data file's description into resource bytes and back, and checks a file against it.
 * Encode and Decode both follow the offsets below, so a change of layout must reach both.
 * CheckDataFile compares sizes first and pays for StreamDigest only when they are equal.
 */
#include "UDataFile.h"

#include <cstring>
#include <vector>

#include "Stream.h"

namespace {
const char Mark[8] = {'V', 'a', 'r', 'n', 'e', 'l', 'D', 'F'};
constexpr size_t SizeOffset = sizeof Mark;
constexpr size_t DigestOffset = SizeOffset + 8;
constexpr size_t NameOffset = DigestOffset + 32;
// Large blocks: the check reads gigabytes, and the digest, not the reading, should be its cost.
constexpr int32_t ReadBlockSize = 1024 * 1024;

bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("\\/:") == std::string::npos && name.find('\0') == std::string::npos;
}
}  // namespace

std::string TDataFileInfo::Encode() const
{
    std::string bytes(Mark, sizeof Mark);
    // Shifts fix the byte order whatever the host's: a Size of 0x0102 is written as 02 01 and six
    // zeros.
    for (int i = 0; i < 8; ++i) bytes += char(uint8_t(Size >> (8 * i)));
    bytes.append(reinterpret_cast<const char*>(Digest.data()), Digest.size());
    return bytes + Name;
}

std::optional<TDataFileInfo> TDataFileInfo::Decode(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Exactly 48 bytes would be a description without a name, hence "<=". The length test comes
    // first because it keeps memcmp inside data.
    if (size <= NameOffset || std::memcmp(bytes, Mark, sizeof Mark) != 0) return std::nullopt;
    TDataFileInfo info;
    for (int i = 0; i < 8; ++i) info.Size |= uint64_t(bytes[SizeOffset + size_t(i)]) << (8 * i);
    std::memcpy(info.Digest.data(), bytes + DigestOffset, info.Digest.size());
    info.Name.assign(reinterpret_cast<const char*>(bytes + NameOffset), size - NameOffset);
    if (!IsPlainFileName(info.Name)) return std::nullopt;
    return info;
}

TSha256::TDigest StreamDigest(TStream& stream)
{
    TSha256 sha;
    std::vector<char> block(ReadBlockSize);
    stream.SetPosition(0);
    for (int32_t read; (read = stream.Read(block.data(), ReadBlockSize)) > 0;) sha.Add(block.data(), size_t(read));
    return sha.Finish();
}

TDataFileState CheckDataFile(TStream& file, const TDataFileInfo& info)
{
    const int64_t size = file.Size();
    // A negative size must be caught before the cast, which would make it huge and the file
    // Changed.
    if (size < 0 || uint64_t(size) < info.Size) return TDataFileState::Short;
    if (uint64_t(size) > info.Size) return TDataFileState::Changed;
    return StreamDigest(file) == info.Digest ? TDataFileState::Intact : TDataFileState::Changed;
}
