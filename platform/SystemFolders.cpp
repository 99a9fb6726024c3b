#include "SystemFolders.h"

#include <windows.h>

namespace {
// Both calls fill a buffer of MAX_PATH + 1 characters, MAX_PATH passed as its size; a longer
// folder makes the call return the size it needs, and the folder then counts as unknown.
template <typename Query>
std::string ReadFolder(Query query)
{
    char buffer[MAX_PATH + 1] = {};
    const UINT length = query(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}
}

std::string WindowsFolder() { return ReadFolder(GetWindowsDirectoryA); }
std::string SystemFolder() { return ReadFolder(GetSystemDirectoryA); }
