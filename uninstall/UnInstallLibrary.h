// TUnInstallLibrary: Varnel.dll as UnInstall.exe uses it. The program binds the library at run
// time by its full path, after it has limited the DLL search, and not through an import: the
// loader resolves imports before the program runs, and searches the program's folder for the
// DLLs the library needs, so a DLL named like a system one beside the program would be loaded.
#pragma once

#include <string>

#include "UniqueHandle.h"
#include "VarnelApi.h"

class TUnInstallLibrary {
public:
    // Loads the library at Path and looks up the exports the uninstall needs.
    explicit TUnInstallLibrary(const std::string& path);
    TUnInstallLibrary(const TUnInstallLibrary&) = delete;
    TUnInstallLibrary& operator=(const TUnInstallLibrary&) = delete;

    // Null when every export is bound; otherwise the reason the uninstall cannot run
    // (SCannotLoadLibrary or SCannotCallLibrary), and the exports are not to be called.
    const char* Failure() const { return failure_; }

    TUnInstallProc UnInstall = nullptr;
    TErrorStrProc ErrorStr = nullptr;
    TSetMsgProcProc SetMsgProc = nullptr;
    TRunResultProc RunResult = nullptr;
    TSetRunOptionsProc SetRunOptions = nullptr;

private:
    UniqueModule library_;
    const char* failure_ = nullptr;
};
