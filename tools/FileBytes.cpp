/*
 * Reads whole files into bytes or text and writes bytes back, raising EPackaging on failure. Both
 * readers share ReadWhole, which sizes the container first and fills it in one read.
 */
#include "FileBytes.h"

#include <fstream>

#include "Format.h"
#include "PackagingError.h"
#include "ToolMessages.h"

namespace {

template <typename Container>
Container ReadWhole(const std::filesystem::path& fileName)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error))
        throw EPackaging(FormatText(SCannotReadFile, {fileName.string()}));
    // Opening at the end makes tellg give the file's size; seekg then returns to the start for
    // reading.
    std::ifstream file(fileName, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? std::streamoff(file.tellg()) : -1;
    Container bytes(size > 0 ? size_t(size) : 0, 0);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(&bytes[0]), std::streamsize(bytes.size()));
    if (size < 0 || !file)
        throw EPackaging(FormatText(SCannotReadFile, {fileName.string()}));
    return bytes;
}

}  // namespace

Bytes ReadFileBytes(const std::filesystem::path& fileName) { return ReadWhole<Bytes>(fileName); }

std::string ReadFileText(const std::filesystem::path& fileName) { return ReadWhole<std::string>(fileName); }

void WriteFileBytes(const std::filesystem::path& fileName, const Bytes& bytes)
{
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so a late write error is seen by the check below.
    file.close();
    if (!file)
        throw EPackaging(FormatText(SCannotWriteFile, {fileName.string()}));
}
