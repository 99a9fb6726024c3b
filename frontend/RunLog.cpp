#include "RunLog.h"

#include <windows.h>

#include <cstdio>

#include "Console.h"
#include "Format.h"
#include "FrontEnd.h"
#include "FrontEndMessages.h"
#include "UniqueHandle.h"

namespace {
UniqueFile LogFile;
// The outcome starts on a line of its own, after the dialogue's last line.
bool AtLineStart = true;
// Lines may come from the thread that reads an answer while the main thread reports a stop.
SRWLOCK LogLock = SRWLOCK_INIT;

std::string LocalTimeText()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

std::string OutcomeText(int exitCode)
{
    switch (exitCode) {
    case ExitSucceeded: return SOutcomeSucceeded;
    case ExitRestartRequired: return SOutcomeRestartRequired;
    case ExitRunFailed: return SOutcomeFailed;
    case ExitOtherVersion: return SOutcomeOtherVersion;
    case ExitFatalError: return SOutcomeNotCarriedOut;
    case ExitStopped: return SOutcomeStopped;
    default: return SOutcomeInOutError;  // the system's error code of the failed input or output
    }
}
}

void OpenRunLog(const std::string& file, TLogStart start)
{
    // Shared for writing: the uninstaller's copy carries on the log while its original holds it.
    const DWORD disposition = start == TLogStart::NewLog ? CREATE_ALWAYS : OPEN_ALWAYS;
    UniqueFile handle(CreateFileA(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) throw EInOutError(FormatText(SCannotOpenLog, {file}), GetLastError());
    LogFile = std::move(handle);
    if (start == TLogStart::NewLog) {
        LogText(FormatText(SLogCommandLine, {GetCommandLineA()}) + "\r\n");
        LogText(FormatText(SLogStarted, {LocalTimeText()}) + "\r\n");
    }
}

bool RunLogOpen() { return static_cast<bool>(LogFile); }

void LogText(const std::string& text) noexcept
{
    if (!LogFile) return;
    AcquireSRWLockExclusive(&LogLock);
    DWORD written = 0;
    WriteFile(LogFile.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (!text.empty()) AtLineStart = text.back() == '\n';
    ReleaseSRWLockExclusive(&LogLock);
}

void LogRunEnd(int exitCode) noexcept
{
    if (!LogFile) return;
    try {
        if (!AtLineStart) LogText("\r\n");
        LogText(FormatText(SLogOutcome, {OutcomeText(exitCode)}) + "\r\n");
        LogText(FormatText(SLogExitCode, {std::to_string(exitCode)}) + "\r\n");
        LogText(FormatText(SLogEnded, {LocalTimeText()}) + "\r\n");
    } catch (...) {
        // Out of memory for a line: the log ends where it is.
    }
}
