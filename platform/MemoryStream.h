// A byte stream held in memory: scripts built in memory, and test fixtures.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Stream.h"

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(const std::string& bytes) : data_(bytes.begin(), bytes.end()) {}
    // Takes the bytes over without a copy, for large ones read from a file.
    explicit TMemoryStream(std::vector<char>&& bytes) : data_(std::move(bytes)) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

    const std::vector<char>& Data() const { return data_; }
    std::string Text() const { return std::string(data_.begin(), data_.end()); }

private:
    std::vector<char> data_;
    int64_t position_ = 0;
};
