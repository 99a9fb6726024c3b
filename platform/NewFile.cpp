#include "NewFile.h"

#include <algorithm>

#include "Console.h"
#include "Format.h"
#include "PlatformMessages.h"
#include "UniqueHandle.h"

namespace {

constexpr std::size_t WriteBlockSize = 256 * 1024;

[[noreturn]] void RaiseFileError(const char* format, const std::string& fileName, DWORD errorCode)
{
    throw EInOutError(FormatText(format, {fileName}), errorCode);
}
}

// The data is usually a mapped resource: written in blocks, each block's pages are read in just
// before they are copied, rather than one copy faulting its way through the whole mapping.
void WriteNewFile(const std::string& fileName, const void* data, std::size_t size)
{
    UniqueFile file(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) RaiseFileError(SFCreateError, fileName, GetLastError());
    const char* next = static_cast<const char*>(data);
    for (std::size_t left = size; left > 0;) {
        const DWORD block = static_cast<DWORD>(std::min(left, WriteBlockSize));
        DWORD written = 0;
        if (!WriteFile(file.get(), next, block, &written, nullptr))
            RaiseFileError(SCannotWriteFile, fileName, GetLastError());
        if (written != block) RaiseFileError(SCannotWriteFile, fileName, ShortWriteErrorCode);
        next += block;
        left -= block;
    }
    if (!CloseHandle(file.release())) RaiseFileError(SCannotCloseFile, fileName, GetLastError());
}
