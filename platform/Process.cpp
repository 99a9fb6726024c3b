/*
 * Starts a child process and keeps the handles needed to wait for it. Start and StartInheriting
 * both end in StartProcess and differ in whether the child inherits handles when no standard
 * handle is given. WaitForExit works on the process handle that a successful start stored, so a
 * start must come first.
 */
#include "Process.h"

#include <vector>

bool TProcess::Start(const std::string& commandLine, const std::string& currentFolder,
                     uint16_t showCommand, HANDLE stdInput, HANDLE stdOutput, HANDLE stdError)
{
    const bool passHandles = stdInput || stdOutput || stdError;
    return StartProcess(commandLine, currentFolder, showCommand, passHandles, stdInput, stdOutput, stdError);
}

bool TProcess::StartInheriting(const std::string& commandLine, const std::string& currentFolder,
                               HANDLE stdInput, HANDLE stdOutput, HANDLE stdError)
{
    return StartProcess(commandLine, currentFolder, SW_SHOWNORMAL, true, stdInput, stdOutput, stdError);
}

bool TProcess::StartProcess(const std::string& commandLine, const std::string& currentFolder,
                            uint16_t showCommand, bool inherit, HANDLE stdInput, HANDLE stdOutput,
                            HANDLE stdError)
{
    // Worked out apart from inherit, which may be true with three null handles:
    // STARTF_USESTDHANDLES must then stay off, or the nulls would count as the child's standard
    // handles.
    const bool passHandles = stdInput || stdOutput || stdError;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | (passHandles ? STARTF_USESTDHANDLES : 0);
    startup.wShowWindow = showCommand;
    startup.hStdInput = stdInput;
    startup.hStdOutput = stdOutput;
    startup.hStdError = stdError;

    // CreateProcessA may write into the command line, so it gets a copy of its own.
    std::vector<char> command(commandLine.begin(), commandLine.end());
    command.push_back('\0');
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, inherit, 0, nullptr,
                        currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup, &started))
        return false;
    // Reached only on success, so a failed start leaves the handles of an earlier one as they
    // were.
    process_.reset(started.hProcess);
    thread_.reset(started.hThread);
    return true;
}

bool TProcess::WaitForExit(uint32_t& exitCode)
{
    DWORD code = 0;
    // The wait comes first because a process still running reports STILL_ACTIVE (259) as its exit
    // code. On failure exitCode is not touched.
    if (WaitForSingleObject(process_.get(), INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_.get(), &code))
        return false;
    exitCode = code;
    return true;
}

std::string QuotedArgument(const std::string& text)
{
    const std::string::size_type lastOther = text.find_last_not_of('\\');
    const std::size_t trailing = text.size() - (lastOther == std::string::npos ? 0 : lastOther + 1);
    return "\"" + text + std::string(trailing, '\\') + "\"";
}

void EndProcess(uint32_t exitCode) { ExitProcess(exitCode); }
