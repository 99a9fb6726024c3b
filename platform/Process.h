// A started program: its process and main-thread handles, closed by the destructor on every path.
#pragma once

#include <cstdint>
#include <string>

#include "UniqueHandle.h"

class TProcess {
public:
    // CreateProcessA with no application name, the given command line, the caller's environment,
    // creation flags 0 and STARTF_USESHOWWINDOW with showCommand. When any of the three standard
    // handles is not null they are passed with STARTF_USESTDHANDLES and handle inheritance on.
    // An empty currentFolder keeps the caller's. False when the program could not be started.
    bool Start(const std::string& commandLine, const std::string& currentFolder, uint16_t showCommand,
               HANDLE stdInput = nullptr, HANDLE stdOutput = nullptr, HANDLE stdError = nullptr);

    // As Start, on the caller's console, and the program inherits every inheritable handle even
    // when the standard handles are all null: it is given handles by their values.
    bool StartInheriting(const std::string& commandLine, const std::string& currentFolder, HANDLE stdInput,
                         HANDLE stdOutput, HANDLE stdError);

    // Waits for the program's end without a time limit (WaitForSingleObject, INFINITE), then
    // reads its exit code (GetExitCodeProcess). False when either step fails.
    bool WaitForExit(uint32_t& exitCode);

private:
    bool StartProcess(const std::string& commandLine, const std::string& currentFolder, uint16_t showCommand,
                      bool inherit, HANDLE stdInput, HANDLE stdOutput, HANDLE stdError);

    UniqueHandle process_;
    UniqueHandle thread_;
};

// Text as one argument of a command line, as the run-time library splits it again: in double
// quotes, with the backslashes before the closing quote doubled so that they stay backslashes.
// Text must hold no double quote (paths never do).
std::string QuotedArgument(const std::string& text);

// Ends the running process at once with ExitCode (ExitProcess): no destructor runs.
[[noreturn]] void EndProcess(uint32_t exitCode);
