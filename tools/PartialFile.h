// TPartialFile: a file the builder is still writing. It is removed on destruction unless kept,
// so that a failed build or a damaged member leaves no half-written file behind.
#pragma once

#include <filesystem>
#include <system_error>
#include <utility>

class TPartialFile {
public:
    explicit TPartialFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TPartialFile()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove(path_, ignored);
    }
    TPartialFile(const TPartialFile&) = delete;
    TPartialFile& operator=(const TPartialFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The file is complete: it stays.
    void Keep() { path_.clear(); }

private:
    std::filesystem::path path_;
};
