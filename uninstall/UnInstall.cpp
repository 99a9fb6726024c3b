// UnInstall.exe: removes an installed product through Varnel.dll and the uninstall script that
// lie next to it. The library is bound by the loader through its import library.
#include <string>

#include "FrontEnd.h"
#include "VarnelImports.h"

namespace {
const char* const SUninstallTitle = "Pakvane Uninstall Program v2";
const char* const SSuccessPrefix = "Success: ";
const char* const SUninstallFailedPrefix = "Uninstall failed: ";

std::string LastErrorText()
{
    const char* text = ErrorStr();
    return text ? text : "";
}

int RunUninstall()
{
    WriteBanner(SUninstallTitle);
    SetMsgProc(ConsoleMessage);
    const std::string scriptPath = ExtractFolder(ProgramFileName()) + "UnInstall.xml";
    const bool succeeded = UnInstall(scriptPath.c_str()) != 0;
    StandardConsole().WriteLine((succeeded ? SSuccessPrefix : SUninstallFailedPrefix) + LastErrorText());
    WaitForReturn();
    return 0;
}
}

int main()
{
    try {
        return RunUninstall();
    } catch (const EInOutError& error) {
        ReportInOutError(error);
        return static_cast<int>(error.ErrorCode());
    }
}
