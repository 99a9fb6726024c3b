// What the two console programs, Install.exe and UnInstall.exe, share: their own path, the
// banner, the message callback, the closing prompt and the handling of input or output errors.
#pragma once

#include <string>

#include "Console.h"
#include "VarnelApi.h"

extern const char* const SBannerMaker;      // the banner line that names the maker
extern const char* const SBannerRule;       // 31 equals signs
extern const char* const SPressReturn;      // "Press return to exit"

// Path up to and including its last backslash; a path without a backslash is returned unchanged.
std::string ExtractFolder(const std::string& path);

// The full path of the running program's file (GetModuleFileNameA of the main module).
std::string ProgramFileName();

// Title, maker line, rule, then one empty line.
void WriteBanner(const std::string& title);

// The message callback of both programs: each message becomes one console line. An input or
// output error ends the process at once, since no exception may pass back into the library.
void VARNEL_CALL ConsoleMessage(const char* text);

// The normal end of both programs: an empty line, "Press return to exit" without a line end,
// then one line of input, which is discarded (at the end of input this does not wait).
void WaitForReturn();

// Writes a line naming the error and its code to the standard error handle, as far as that works.
void ReportInOutError(const EInOutError& error);

// ReportInOutError, then ends the process with the error code as its exit code.
[[noreturn]] void StopOnInOutError(const EInOutError& error);
