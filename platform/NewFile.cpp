#include "NewFile.h"

#include "Console.h"
#include "Format.h"
#include "UniqueHandle.h"

namespace {
const char* const SCannotCreateFile = "Cannot create file %s";
const char* const SCannotWriteFile = "Cannot write file %s";
const char* const SCannotCloseFile = "Cannot close file %s";

[[noreturn]] void RaiseFileError(const char* format, const std::string& fileName, DWORD errorCode)
{
    throw EInOutError(FormatText(format, {fileName}), errorCode);
}
}

void WriteNewFile(const std::string& fileName, const void* data, std::size_t size)
{
    UniqueFile file(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) RaiseFileError(SCannotCreateFile, fileName, GetLastError());
    DWORD written = 0;
    if (!WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr))
        RaiseFileError(SCannotWriteFile, fileName, GetLastError());
    if (written != size) RaiseFileError(SCannotWriteFile, fileName, ShortWriteErrorCode);
    if (!CloseHandle(file.release())) RaiseFileError(SCannotCloseFile, fileName, GetLastError());
}
