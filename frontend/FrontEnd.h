// What the two console programs, Install.exe and UnInstall.exe, share: the banner, the message
// callback, the closing prompt, the exit codes and the handling of errors that end a program.
#pragma once

#include <string>

#include "CommandLine.h"
#include "Console.h"
#include "FrontEndMessages.h"
#include "RunLog.h"
#include "VarnelApi.h"

// Exit codes of both programs. An input or output error ends a program with the system's error
// number instead.
constexpr int ExitSucceeded = 0;    // the run succeeded
constexpr int ExitRunFailed = 1;    // the library reported a failure
constexpr int ExitFatalError = 2;   // the program itself could not go on (or refused its command line)
// Windows Installer's codes, read by deployment tools as such.
constexpr int ExitOtherVersion = VarnelResultOtherVersion;        // refused: another version is installed
constexpr int ExitRestartRequired = VarnelResultRestartRequired;  // succeeded; finished at the next restart

// A success whose work a restart finishes counts as success.
inline bool IsSuccessExit(int exitCode) { return exitCode == ExitSucceeded || exitCode == ExitRestartRequired; }

// The exit code of a run from its result and the library's result code (RunResult; 0 from a
// library that has none): a success may ask for a restart, a failure may be a refusal.
int RunExitCode(bool succeeded, int32_t resultCode);
// The user refused the licence or stopped the run: the code Windows Installer gives a run the
// user cancelled.
constexpr int ExitStopped = 1602;

// Sets up the run as the command asks: a silent run ignores output errors, and a log file is
// opened and receives everything the console shows from now on. Returns the reason the run
// cannot go on (the log cannot be created), empty when it can.
std::string StartRun(const TCommand& command, TLogStart logStart);
// True when the command asked for a silent run.
bool SilentRun();
// Ends the log with ExitCode and returns it, for the program's last statement.
int EndRun(int exitCode) noexcept;

// Title, maker line, rule, then one empty line.
void WriteBanner(const std::string& title);

// The message callback of both programs: each message becomes one console line. Nothing may
// pass back into the library, so an error that keeps the line from being written ends the
// process (StopOnCurrentException).
void VARNEL_CALL ConsoleMessage(const char* text) noexcept;

// "Press return to exit" without a line end, then one line of input, which is discarded. When the
// input is not a console (a pipe, a file, NUL), nobody sits there to press return: the prompt is
// written and the program does not wait, so that a deployment tool holding the pipe open never
// hangs. A silent run writes nothing and waits for nothing.
void ClosingPrompt();

// The normal end of both programs: an empty line, then the closing prompt; nothing in a silent
// run.
void WaitForReturn();

// Writes a line naming the error and its code to the standard error handle, as far as that works.
void ReportInOutError(const EInOutError& error) noexcept;

// For the handler of an exception in flight (inside a catch): reports it on standard error and
// returns the exit code it stands for: an input or output error its error number, running out
// of memory ERROR_NOT_ENOUGH_MEMORY, anything else ExitFatalError.
int ReportCurrentException() noexcept;

// For callbacks, which must not let an exception pass back into the library: reports the
// exception in flight, clears the folder named by SetFolderToClearOnStop as far as it can, ends
// the log and ends the process with the exception's exit code.
[[noreturn]] void StopOnCurrentException() noexcept;

// The private folder that StopOnCurrentException clears before it ends the process; its files
// that are in use then (the loaded library) are removed at the next restart. Empty: none.
void SetFolderToClearOnStop(const std::string& folder);
