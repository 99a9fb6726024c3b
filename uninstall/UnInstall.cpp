// UnInstall.exe: removes an installed product through Varnel.dll and the uninstall script that
// lie next to it. The library is bound by the loader through its import library. Started from
// the installation folder, the program hands the work to a copy of itself (UnInstallCopy.h), so
// that nothing of the product stays behind.
#include <string>
#include <vector>

#include "FileSystem.h"
#include "FrontEnd.h"
#include "PackageFormat.h"
#include "UnInstallCopy.h"
#include "VarnelImports.h"

namespace {
const char* const SUninstallTitle = "Pakvane Uninstall Program v2";
const char* const SSuccessPrefix = "Success: ";
const char* const SUninstallFailedPrefix = "Uninstall failed: ";
const char* const SRestartToFinish = "Restart Windows to finish: files in use are removed at the next restart";

std::string LastErrorText()
{
    const char* text = ErrorStr();
    return text ? text : "";
}

int RunUninstall(const std::string& scriptPath)
{
    WriteBanner(SUninstallTitle);
    SetMsgProc(ConsoleMessage);
    const bool succeeded = UnInstall(scriptPath.c_str()) != 0;
    StandardConsole().WriteLine((succeeded ? SSuccessPrefix : SUninstallFailedPrefix) + LastErrorText());
    const int exitCode = RunExitCode(succeeded, RunResult());
    if (exitCode == ExitRestartRequired) StandardConsole().WriteLine(SRestartToFinish);
    WaitForReturn();
    return exitCode;
}
}

int main(int argc, char* argv[])
{
    // Arguments mean nothing to the user's program; only the original's copy gets its own.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (const std::optional<TCopyLink> link = ReadCopyLink(arguments)) return RunAsCopy(*link, RunUninstall);
        if (const std::optional<int> exitCode = RunThroughCopy()) return *exitCode;
        return RunUninstall(ProgramFolder() + PackageFormat::ScriptFileName);
    } catch (...) {
        return ReportCurrentException();
    }
}
