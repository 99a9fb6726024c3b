#include "UInstaller.h"

#include "FileSystem.h"
#include "Process.h"
#include "SystemError.h"
#include "UFileProcs.h"
#include "UInstallerChecks.h"
#include "UPathMacros.h"
#include "UStringProcs.h"
#include "UXMLTag.h"
#include "ScriptSchema.h"
#include "UMessages.h"

using namespace ScriptSchema;

namespace {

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

TProgramCommand ProgramCommand(const TXMLTag& run)
{
    TProgramCommand command;
    command.Program =
        AddTrailingBackslash(PathMacros->ExpandMacros(run.GetParam(PathParam))) + TrimControlsAndBlanks(run.Text());
    command.CommandLine = QuoteIfSpaced(command.Program);
    for (int i = 0; i < run.SubTagCount(); ++i) {
        const TXMLTag& argument = run.SubTag(i);
        if (argument.Name() != CmdElement) {
            command.Complete = false;
            return command;
        }
        command.CommandLine += " " + QuoteIfSpaced(PathMacros->ExpandMacros(argument.Text()));
    }
    return command;
}

// At uninstall a program that cannot run, or fails, is a warning: a cleanup that went wrong
// must not keep the product installed for good. At install it fails the run, as the files it
// would have set up may be missing.
void TInstaller::RunProgram(TXMLTag& run, bool uninstallPass)
{
    if (LowByte(run.GetParamAsInt(UninstallParam)) != (uninstallPass ? 1 : 0))
        return;

    const TProgramCommand command = ProgramCommand(run);
    if (!command.Complete) {
        // An element we do not know may have been meant to change the command line; running
        // what we built so far could do something the script never asked for.
        Report(SCantExecute, {command.CommandLine});
        return;
    }
    if (uninstallPass) {
        const std::string notFull = NotFullPathWarning(SProgramWhat, command.Program);
        if (!notFull.empty()) {
            Report("%s", {notFull});
            return;
        }
    } else {
        RequireFullPath(SProgramWhat, command.Program);
    }

    Report(SExecuting, {command.CommandLine});
    TProcess process;
    if (!process.Start(command.CommandLine, "", ShowNormal)) {
        const uint32_t error = LastSystemError();
        if (!uninstallPass)
            throw EInstallError(SExecutionFailed, error);  // nothing ran, so a rollback has nothing to own up to
        Report(SCouldNotStart, {command.CommandLine});
        return;
    }
    if (!uninstallPass)
        Journal().ProgramRun(command.CommandLine);  // what the program does is beyond a rollback's reach
    uint32_t result = ExecFailed;
    uint32_t waitError = 0;  // a program that ran and failed has its exit code, no system error
    if (!process.WaitForExit(result)) {
        waitError = LastSystemError();
        result = ExecFailed;
    }
    if (result != ExitSuccess) {
        if (!uninstallPass)
            throw EInstallError(SExecutionFailed, waitError);
        if (result == ExecFailed)
            Report(SCouldNotStart, {command.CommandLine});
        else
            Report(SEndedWithCode, {std::to_string(result), command.CommandLine});
        return;
    }
    if (LowByte(run.GetParamAsInt(DeleteParam)) != 0)
        RemoveFile(command.Program);
}
