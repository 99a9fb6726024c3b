#include "UInstaller.h"

#include "FileSystem.h"
#include "Process.h"
#include "UFileProcs.h"
#include "UPathMacros.h"
#include "UStringProcs.h"
#include "UXMLTag.h"

namespace {

const char* const SCantExecute = "WARNING: Can't execute\r\n%s";
const char* const SExecuting = "Executing: %s";
const char* const SExecutionFailed = "Execution failed";

const int ShowNormal = 1;  // SW_SHOWNORMAL
const uint32_t ExitSuccess = 0;

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string TrimControlsAndBlanks(const std::string& text)
{
    std::string::size_type first = 0;
    std::string::size_type last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

}  // namespace

void TInstaller::RunProgram(TXMLTag& run, bool uninstallPass)
{
    if (LowByte(run.GetParamAsInt("uninstall")) != (uninstallPass ? 1 : 0))
        return;

    const std::string program =
        AddTrailingBackslash(PathMacros->ExpandMacros(run.GetParam("path"))) + TrimControlsAndBlanks(run.Text());
    std::string commandLine = QuoteIfSpaced(program);
    for (int i = 0; i < run.SubTagCount(); ++i) {
        const TXMLTag& argument = run.SubTag(i);
        if (argument.Name() != "cmd") {
            // An element we do not know may have been meant to change the command line; running
            // what we built so far could do something the script never asked for.
            Report(SCantExecute, {commandLine});
            return;
        }
        commandLine += " " + QuoteIfSpaced(PathMacros->ExpandMacros(argument.Text()));
    }

    Report(SExecuting, {commandLine});
    TProcess process;
    if (!process.Start(commandLine, "", ShowNormal))
        throw EInstallError(SExecutionFailed);  // nothing ran, so a rollback has nothing to own up to
    if (!uninstallPass)
        Journal().ProgramRun(commandLine);  // what the program does is beyond a rollback's reach
    uint32_t exitCode = 0;
    if (!process.WaitForExit(exitCode) || exitCode != ExitSuccess)
        throw EInstallError(SExecutionFailed);
    if (LowByte(run.GetParamAsInt("delete")) != 0)
        RemoveFile(program);
}
