// UnInstall.exe: removes an installed product through Varnel.dll and the uninstall script that
// lie next to it. The library is bound at run time from the program's own folder
// (UnInstallLibrary.h). Started from the installation folder, the program hands the work to a
// copy of itself (UnInstallCopy.h), so that nothing of the product stays behind.
#include <string>
#include <vector>

#include "DynamicLibrary.h"
#include "FileSystem.h"
#include "Format.h"
#include "FrontEnd.h"
#include "PackageFormat.h"
#include "Path.h"
#include "StopRequest.h"
#include "UnInstallCopy.h"
#include "UnInstallLibrary.h"

namespace {
std::string LastErrorText(const TUnInstallLibrary& library)
{
    const char* text = library.ErrorStr();
    return text ? text : "";
}

// The library and the script lie in the program's own folder: the installation folder, or the
// copy's private folder.
int RunUninstall(const std::string& scriptPath)
{
    WriteBanner(SUninstallTitle);
    const TUnInstallLibrary library(ProgramFolder() + PackageFormat::LibraryFileName);
    if (const char* failure = library.Failure()) {
        StandardConsole().WriteLine(SUninstallFatalPrefix + std::string(failure));
        WaitForReturn();
        return ExitFatalError;
    }
    library.SetMsgProc(ConsoleMessage);
    library.SetRunOptions(SilentRun() ? VarnelOptionSilent : 0);
    const bool succeeded = library.UnInstall(scriptPath.c_str()) != 0;
    StandardConsole().WriteLine((succeeded ? SUninstallSuccessPrefix : SUninstallFailedPrefix) + LastErrorText(library));
    const int exitCode = RunExitCode(succeeded, library.RunResult());
    if (exitCode == ExitRestartRequired) StandardConsole().WriteLine(SUninstallRestartToFinish);
    WaitForReturn();
    return exitCode;
}

// A command line that asks for no uninstall, or a log that cannot be made: nothing is removed.
int EndWithoutUninstall(const TCommand& command, const std::string& logFailure)
{
    WriteBanner(SUninstallTitle);
    TConsole& console = StandardConsole();
    if (logFailure.empty() && command.Kind == TCommand::TKind::Usage) {
        console.Write(FormatText(SUninstallUsage, {ExtractFileName(ProgramFileName())}));
        return ExitSucceeded;
    }
    console.WriteLine(SUninstallFatalPrefix + (logFailure.empty() ? command.Reason : logFailure));
    return ExitFatalError;
}
}

int main(int argc, char* argv[])
{
    RestrictLibrarySearchToSystemFolder();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        // An uninstall cannot be undone half way: once begun, it is finished.
        IgnoreConsoleEvents();
        if (const std::optional<TCopyLink> link = ReadCopyLink(arguments)) {
            // The original has checked the options and begun the log.
            StartRun(ReadCommand(link->Options, TFolderArgument::Ignored), TLogStart::ContinuedLog);
            return RunAsCopy(*link, RunUninstall);
        }
        const TCommand command = ReadCommand(arguments, TFolderArgument::Ignored);
        const std::string logFailure = StartRun(command, TLogStart::NewLog);
        if (!logFailure.empty() || command.Kind != TCommand::TKind::Run)
            return EndRun(EndWithoutUninstall(command, logFailure));
        if (const std::optional<int> exitCode = RunThroughCopy(command.Options())) return *exitCode;
        return EndRun(RunUninstall(ProgramFolder() + PackageFormat::ScriptFileName));
    } catch (...) {
        return EndRun(ReportCurrentException());
    }
}
