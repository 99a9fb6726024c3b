// Install.exe: the console program that carries a whole package as resources of its own file.
#include <windows.h>

#include <string>

#include "FrontEnd.h"
#include "InstallProgram.h"

namespace {
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

// An installer usually runs from a download folder that may hold any DLL. Libraries loaded by name
// are therefore looked for in the system folder only; Varnel.dll and the plug-ins are loaded by
// full path, which this does not affect. SetDefaultDllDirectories is looked up by name because
// older systems lack it; there, SetDllDirectoryA("") at least drops the current folder.
void RestrictLibrarySearch()
{
    using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories = reinterpret_cast<TSetDefaultDllDirectories>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories) setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryA("");
}
}

int main(int argc, char* argv[])
{
    RestrictLibrarySearch();
    // The run-time library has split the command line by the usual rules: white space separates,
    // double quotes group and are removed. Only the first argument means anything.
    const std::string installPath = argc > 1 ? argv[1] : "";
    try {
        TInstallProgram program;
        return program.Run(installPath);
    } catch (const EInOutError& error) {
        ReportInOutError(error);
        return static_cast<int>(error.ErrorCode());
    }
}
