/*
 * Carries both programs from start to exit code. StartRun records whether the run is silent and
 * connects the console to the log; the prompts read that flag, so it must run before them. Errors
 * go through WriteErrorLine to the log and standard error, and EndRun closes the log with the exit
 * code. StopOnCurrentException joins these steps for a callback that cannot return.
 */
#include "FrontEnd.h"

#include <new>

#include "FileSystem.h"
#include "Format.h"
#include "PrivateFolder.h"
#include "Process.h"

namespace {
// The one folder a callback's emergency stop clears: the program's private folder while the
// library runs from it.
std::string FolderToClearOnStop;
bool Silent = false;

void EchoToLog(const std::string& text) { LogText(text); }

// The log gets the line first, so it has it even when writing to standard error throws.
void WriteErrorLine(const std::string& line) noexcept
{
    try {
        LogText(line + "\r\n");
        WriteStandardError(line + "\r\n");
    } catch (...) {
        // Nothing is left to report with.
    }
}

void ReportError(int code, const char* message) noexcept
{
    try {
        WriteErrorLine(FormatText(SErrorLine, {std::to_string(code), message}));
    } catch (...) {
    }
}
}

std::string StartRun(const TCommand& command, TLogStart logStart)
{
    // Set before the log is opened, so that a run that fails there already counts as silent.
    Silent = command.Silent;
    TConsole& console = StandardConsole();
    if (Silent) console.IgnoreOutputErrors();
    if (command.LogFile.empty()) return std::string();
    try {
        OpenRunLog(command.LogFile, logStart);
    } catch (const EInOutError& error) {
        return FormatText(SLogNotCreated, {error.Message(), std::to_string(error.ErrorCode())});
    }
    // Only after the log is open, since the echo writes to it.
    console.SetEcho(EchoToLog);
    return std::string();
}

bool SilentRun() { return Silent; }

int EndRun(int exitCode) noexcept
{
    LogRunEnd(exitCode);
    return exitCode;
}

void WriteBanner(const std::string& title)
{
    TConsole& console = StandardConsole();
    console.WriteLine(title);
    console.WriteLine(SBannerMaker);
    console.WriteLine(SBannerRule);
    console.WriteLine();
}

void VARNEL_CALL ConsoleMessage(const char* text) noexcept
{
    try {
        StandardConsole().WriteLine(text ? text : "");
    } catch (...) {
        StopOnCurrentException();
    }
}

void ClosingPrompt()
{
    if (Silent) return;
    TConsole& console = StandardConsole();
    console.Write(SPressReturn);
    if (console.InputIsConsole()) console.ReadLine();
}

void WaitForReturn()
{
    // Tested here as well as in ClosingPrompt, because the empty line is written first.
    if (Silent) return;
    StandardConsole().WriteLine();
    ClosingPrompt();
}

void ReportInOutError(const EInOutError& error) noexcept
{
    try {
        WriteErrorLine(FormatText(SInOutErrorLine, {std::to_string(error.ErrorCode()), error.Message()}));
    } catch (...) {
    }
}

int ReportCurrentException() noexcept
{
    try {
        // Rethrows the exception in flight to sort it by type; with none in flight this would
        // terminate the process. bad_alloc must be caught before its base std::exception, or it
        // would end as ExitFatalError.
        throw;
    } catch (const EInOutError& error) {
        ReportInOutError(error);
        return static_cast<int>(error.ErrorCode());
    } catch (const std::bad_alloc&) {
        ReportError(ERROR_NOT_ENOUGH_MEMORY, SOutOfMemory);
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (const std::exception& error) {
        ReportError(ExitFatalError, error.what());
    } catch (...) {
        ReportError(ExitFatalError, SUnexpectedError);
    }
    return ExitFatalError;
}

void StopOnCurrentException() noexcept
{
    const int exitCode = ReportCurrentException();
    try {
        if (!FolderToClearOnStop.empty() && IsExistingFolder(FolderToClearOnStop)) {
            RemoveFolderAndFiles(FolderToClearOnStop);
            RemoveFolderAndFilesAtRestart(FolderToClearOnStop);
        }
    } catch (...) {
        // The process ends all the same.
    }
    // The process ends here without returning to the main program, so the log gets its ending now.
    EndProcess(static_cast<uint32_t>(EndRun(exitCode)));
}

void SetFolderToClearOnStop(const std::string& folder) { FolderToClearOnStop = folder; }

// The result code counts only where it fits the outcome: success with 3010 gives 3010, but failure
// with 3010 gives 1, and success with 1638 gives 0.
int RunExitCode(bool succeeded, int32_t resultCode)
{
    if (succeeded) return resultCode == VarnelResultRestartRequired ? ExitRestartRequired : ExitSucceeded;
    return resultCode == VarnelResultOtherVersion ? ExitOtherVersion : ExitRunFailed;
}
