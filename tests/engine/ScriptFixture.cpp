#include "ScriptFixture.h"

#include <windows.h>
#include <zlib.h>

#include <stdexcept>

#include "PackageFormat.h"

std::string Compress(const std::string& content)
{
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(content.data()),
                  static_cast<uLong>(content.size()), PackageFormat::CompressionLevel) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

int32_t BlobBuilder::AddStored(const std::string& content)
{
    int32_t position = static_cast<int32_t>(bytes_.size());
    bytes_ += content;
    return position;
}

int32_t BlobBuilder::AddCompressed(const std::string& content)
{
    int32_t position = static_cast<int32_t>(bytes_.size());
    bytes_ += Compress(content);
    return position;
}

int32_t DosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    return PackageFormat::MakeDosDateTime(year, month, day, hour, minute, second);
}

int32_t FileDosDateTime(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    FILETIME written, local;
    WORD date = 0, time = 0;
    bool ok = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
              FileTimeToDosDateTime(&local, &date, &time);
    CloseHandle(file);
    return ok ? static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time) : -1;
}

void SetFileDosDateTime(const std::string& path, int32_t dosDateTime)
{
    FILETIME local, utc;
    DosDateTimeToFileTime(static_cast<WORD>(static_cast<uint32_t>(dosDateTime) >> 16),
                          static_cast<WORD>(dosDateTime & 0xFFFF), &local);
    LocalFileTimeToFileTime(&local, &utc);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    SetFileTime(file, nullptr, nullptr, &utc);
    CloseHandle(file);
}

uint32_t FileAttributes(const std::string& path)
{
    return GetFileAttributesA(path.c_str());
}
