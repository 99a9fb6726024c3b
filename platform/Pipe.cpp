/*
 * Creates pipes and handles that a child process can inherit, and carries handle values between
 * processes as decimal text. An inherited handle keeps its value in the child, so HandleText on
 * one side and HandleFromText on the other name the same object; IsPipeHandle and IsProcessHandle
 * then tell what kind it is.
 */
#include "Pipe.h"

#include <cstdlib>

bool CreateInheritablePipe(UniqueHandle& readEnd, UniqueHandle& writeEnd)
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0)) return false;
    readEnd.reset(read);
    writeEnd.reset(write);
    // CreatePipe made both ends inheritable; this leaves only the write end for a child.
    return SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0) != FALSE;
}

bool WriteToPipe(HANDLE pipe, const std::string& text)
{
    DWORD written = 0;
    return WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// Blocks until the last write handle is closed, so a caller must first give up its own write end.
std::string ReadPipeToEnd(HANDLE pipe)
{
    std::string text;
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    return text;
}

bool IsPipeHandle(HANDLE handle) { return handle && GetFileType(handle) == FILE_TYPE_PIPE; }

UniqueHandle InheritableCopy(HANDLE handle)
{
    HANDLE copy = nullptr;
    if (!handle || !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                                    DUPLICATE_SAME_ACCESS))
        return UniqueHandle();
    return UniqueHandle(copy);
}

UniqueHandle InheritableHandleToThisProcess()
{
    HANDLE process = nullptr;
    // GetCurrentProcess returns a pseudo handle that would mean the child itself there, hence the
    // real duplicate. Its query right is what GetProcessId needs in IsProcessHandle.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &process,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
        return UniqueHandle();
    return UniqueHandle(process);
}

bool IsProcessHandle(HANDLE handle) { return handle && GetProcessId(handle) != 0; }

bool WaitForProcessEnd(HANDLE process, uint32_t timeoutMs)
{
    return WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
}

std::string HandleText(HANDLE handle) { return std::to_string(reinterpret_cast<uintptr_t>(handle)); }

HANDLE HandleFromText(const std::string& text)
{
    // Checked first because strtoull would accept leading spaces and a sign.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return nullptr;
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(text.c_str(), nullptr, 10)));
}

void PauseFor(uint32_t milliseconds) { Sleep(milliseconds); }

TStandardHandles InheritableStandardHandles()
{
    return {InheritableCopy(GetStdHandle(STD_INPUT_HANDLE)), InheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE)),
            InheritableCopy(GetStdHandle(STD_ERROR_HANDLE))};
}
