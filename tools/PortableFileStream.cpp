/*
 * Opens a file in binary through the C++ library and turns a failing operation into EPackaging
 * with the file's name. The constructor proves the file open, so Read, Write and Seek can start at
 * once. Read clears the end-of-file state after a short count, which keeps the stream usable for a
 * later Seek or Write.
 */
#include "PortableFileStream.h"

#include "Format.h"
#include "PackagingError.h"
#include "ToolMessages.h"

namespace {
std::ios::openmode OpenMode(TPortableFileStream::Mode mode)
{
    if (mode == TPortableFileStream::Mode::OpenRead) return std::ios::in | std::ios::binary;
    return std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary;
}
}

TPortableFileStream::TPortableFileStream(const std::filesystem::path& fileName, Mode mode)
    : name_(fileName)
{
    std::error_code error;
    // Some systems open a folder for reading without complaint, so the kind is tested before the
    // open. With the error code, a missing file gives false here instead of a filesystem
    // exception.
    if (mode == Mode::OpenRead && !std::filesystem::is_regular_file(fileName, error))
        throw EPackaging(FormatText(SCannotReadFile, {fileName.string()}));
    file_.open(fileName, OpenMode(mode));
    if (!file_)
        throw EPackaging(FormatText(mode == Mode::OpenRead ? SCannotReadFile : SCannotWriteFile, {fileName.string()}));
}

int32_t TPortableFileStream::Read(void* buffer, int32_t count)
{
    if (count <= 0) return 0;
    file_.read(static_cast<char*>(buffer), count);
    const int32_t read = int32_t(file_.gcount());
    if (file_.bad()) throw EPackaging(FormatText(SCannotReadFile, {name_.string()}));
    // A read that meets the end sets failbit, and with it set the next seekg or write would fail.
    file_.clear();
    return read;
}

int32_t TPortableFileStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0) return 0;
    file_.write(static_cast<const char*>(buffer), count);
    if (!file_) throw EPackaging(FormatText(SCannotWriteFile, {name_.string()}));
    return count;
}

int64_t TPortableFileStream::Seek(int64_t offset, SeekOrigin origin)
{
    const std::ios::seekdir direction =
        origin == SeekOrigin::Begin ? std::ios::beg : origin == SeekOrigin::Current ? std::ios::cur : std::ios::end;
    // One position serves reads and writes in a file stream; seekg moves both.
    file_.seekg(offset, direction);
    if (!file_) throw EPackaging(FormatText(SCannotReadFile, {name_.string()}));
    return int64_t(file_.tellg());
}

void TPortableFileStream::Flush()
{
    file_.flush();
    if (!file_) throw EPackaging(FormatText(SCannotWriteFile, {name_.string()}));
}
