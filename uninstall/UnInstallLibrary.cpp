#include "UnInstallLibrary.h"

#include "DynamicLibrary.h"
#include "FrontEnd.h"

TUnInstallLibrary::TUnInstallLibrary(const std::string& path) : library_(LoadDynamicLibrary(path))
{
    if (!library_) {
        failure_ = SCannotLoadLibrary;
        return;
    }
    UnInstall = FindExportAs<TUnInstallProc>(library_.get(), UnInstallExportName);
    ErrorStr = FindExportAs<TErrorStrProc>(library_.get(), ErrorStrExportName);
    SetMsgProc = FindExportAs<TSetMsgProcProc>(library_.get(), SetMsgProcExportName);
    // The uninstaller is shipped with the library of its own kit, so it relies on the later
    // exports too, as it did when it imported them.
    RunResult = FindExportAs<TRunResultProc>(library_.get(), RunResultExportName);
    SetRunOptions = FindExportAs<TSetRunOptionsProc>(library_.get(), SetRunOptionsExportName);
    if (!UnInstall || !ErrorStr || !SetMsgProc || !RunResult || !SetRunOptions) failure_ = SCannotCallLibrary;
}
