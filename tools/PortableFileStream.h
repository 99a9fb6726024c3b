// A byte stream over a file through the C++ library, for the builder on every host: sources
// and blobs are read and packages written in blocks, never whole.
#pragma once

#include <filesystem>
#include <fstream>

#include "Stream.h"

class TPortableFileStream : public TStream {
public:
    enum class Mode {
        OpenRead,  // failure: EPackaging "Cannot read file %s"
        Create,    // read and write, replacing the file; failure: EPackaging "Cannot write file %s"
    };

    TPortableFileStream(const std::filesystem::path& fileName, Mode mode);

    // Both raise EPackaging ("Cannot read file %s", "Cannot write file %s") on a failing
    // device: a short count then means the end of the file, never an error.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

    // Writes what is buffered; raises EPackaging "Cannot write file %s" when it cannot.
    void Flush();

private:
    std::filesystem::path name_;
    std::fstream file_;
};
