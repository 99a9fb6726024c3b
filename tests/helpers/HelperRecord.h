// What the stand-in programs and libraries share: settings from environment variables and
// record files that the tests read back.
#pragma once

#include <windows.h>

#include <string>

#include "UniqueHandle.h"

// The variable's value; empty when it is not set or too long.
inline std::string Environment(const char* name)
{
    char value[4096];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// Appends line and CR LF to the file at path, creating it when missing; failures are ignored.
inline void AppendLine(const std::string& path, const std::string& line)
{
    UniqueFile file(CreateFileA(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
    if (!file) return;
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Writes text as the whole file at path, replacing it; failures are ignored.
inline void WriteTextFile(const std::string& path, const std::string& text)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
