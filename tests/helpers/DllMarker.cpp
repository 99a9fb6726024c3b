// DllMarker.dll: the tests copy it under the names of system DLLs (version.dll, ...) into folders
// that a program must never load such DLLs from. Loaded all the same, it tells: when
// DLL_MARKERS=<folder> is set, it appends the line "<program> loaded <its own path>" to the file
// "<its own file name>.loaded" in that folder. It exports nothing; a program that needed the real
// DLL's functions would fail later, but the record is written first.
#include <windows.h>

#include <string>

#include "HelperRecord.h"

namespace {
std::string ModulePath(HMODULE module)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, length < MAX_PATH ? length : 0);
}

void RecordLoad(HMODULE self)
{
    const std::string folder = Environment("DLL_MARKERS");
    if (folder.empty()) return;
    const std::string own = ModulePath(self);
    const std::string name = own.substr(own.find_last_of("\\/") + 1);
    AppendLine(folder + "\\" + name + ".loaded", ModulePath(nullptr) + " loaded " + own);
}
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Only kernel32 is called here, which is safe under the loader's lock.
    if (reason == DLL_PROCESS_ATTACH) RecordLoad(instance);
    return TRUE;
}
