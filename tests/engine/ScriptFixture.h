// Building blocks for engine tests: data blobs of stored and zlib members, DOS date-times of
// real files, and a script run through the real library.
#pragma once

#include <cstdint>
#include <string>

// A data blob built member by member; each Add returns the member's offset.
class BlobBuilder {
public:
    int32_t AddStored(const std::string& content);
    int32_t AddCompressed(const std::string& content);
    void AddBytes(const std::string& bytes) { bytes_ += bytes; }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

std::string Compress(const std::string& content);

// DOS date-time: date in the high 16 bits, time (2-second steps) in the low 16 bits.
int32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);
// The last-write time of a file as a DOS date-time in local time; -1 when it cannot be read.
int32_t FileDosDateTime(const std::string& path);
void SetFileDosDateTime(const std::string& path, int32_t dosDateTime);
uint32_t FileAttributes(const std::string& path);
