/*
 * Starts child programs, feeds and drains their standard handles, and turns run logs into lines
 * that tests can compare. Run is the common path behind three of the public run functions: it
 * makes the pipes, starts the program, closes the child's ends on this side, moves the data on
 * three threads and waits under a time limit. RunProgramWithoutConsole goes its own way, since it
 * has no pipes to serve.
 */
#include "ProgramRun.h"

#include <stdexcept>
#include <thread>

#include "TestSupport.h"
#include "UniqueHandle.h"

namespace {
// In milliseconds; the failure texts below say "a minute" and must change along with it.
constexpr DWORD RunTimeLimitMs = 60000;

std::runtime_error CannotStart(const std::string& commandLine)
{
    const DWORD error = GetLastError();  // before the message's allocations
    return std::runtime_error("cannot start " + commandLine + " (error " + std::to_string(error) + ")");
}

void WriteAll(HANDLE handle, const std::string& bytes)
{
    DWORD written = 0;
    // A write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the 6
    // from offset 4.
    for (std::size_t done = 0; done < bytes.size(); done += written)
        if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr))
            return;  // the program stopped reading; what it did read is what counts
}

TProgramRun Run(const std::string& commandLine, const std::string& input, bool brokenOutput,
                bool keepInputOpen = false)
{
    TChildPipe in = MakeChildPipe(true);
    TChildPipe out = MakeChildPipe(false);
    TChildPipe err = MakeChildPipe(false);
    // Closed before the program starts, so that even its first write fails.
    if (brokenOutput) out.Read.reset();

    const UniqueHandle process = StartProgram(commandLine, in.Read.get(), out.Write.get(), err.Write.get());
    // Only the child may hold these ends now, so that end of input and end of output are seen.
    in.Read.reset();
    out.Write.reset();
    err.Write.reset();

    TProgramRun run;
    // Input, output and errors need a thread each because a pipe holds only a limited amount. A
    // program blocked on a full output pipe stops reading its input, and a single thread still
    // writing that input would then wait forever.
    std::thread writer([&] {
        WriteAll(in.Write.get(), input);
        // When kept open, this end lives until Run returns, so the program sees no end of input
        // while it runs.
        if (!keepInputOpen) in.Write.reset();
    });
    std::thread errorReader([&] { run.ErrorOutput = ReadToEnd(err.Read.get()); });
    std::thread outputReader([&] {
        if (out.Read) run.Output = ReadToEnd(out.Read.get());
    });
    const bool ended = WaitForSingleObject(process.get(), RunTimeLimitMs) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.get(), 1);
    // TerminateProcess returns before the process is gone, so this waits for its real end.
    WaitForSingleObject(process.get(), INFINITE);
    // The threads refer to locals of this function and fill separate members of run. All must be
    // joined before run is returned or the exception below is thrown, as destroying a joinable
    // std::thread ends the test program.
    outputReader.join();
    errorReader.join();
    writer.join();
    if (!ended) throw std::runtime_error("still running after a minute: " + commandLine);
    GetExitCodeProcess(process.get(), &run.ExitCode);
    return run;
}
}

DWORD RunProgramWithoutConsole(const std::string& commandLine)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // The three handles stay null from the initialisation above; with this flag the program gets
    // them as they are and not those of the test program.
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION info{};
    // CreateProcessA takes the command line as a writable buffer, hence the copy.
    std::string mutableCommandLine = commandLine;
    if (!CreateProcessA(nullptr, &mutableCommandLine[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &info))
        throw CannotStart(commandLine);
    const UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);
    if (WaitForSingleObject(process.get(), RunTimeLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
        throw std::runtime_error("still running after a minute: " + commandLine);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
    return exitCode;
}

TChildPipe MakeChildPipe(bool childReads)
{
    TChildPipe pipe;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(pipe.Read.put(), pipe.Write.put(), &inheritable, 0)) throw std::runtime_error("CreatePipe failed");
    // Both ends are created inheritable and this side's end then loses the flag. A child that
    // inherited the writing end of its own input would keep that pipe open and never see its end.
    SetHandleInformation(childReads ? pipe.Write.get() : pipe.Read.get(), HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

UniqueHandle StartProgram(const std::string& commandLine, HANDLE input, HANDLE output, HANDLE error)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION info{};
    std::string mutableCommandLine = commandLine;
    if (!CreateProcessA(nullptr, &mutableCommandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info))
        throw CannotStart(commandLine);
    // The caller gets only the process handle; the thread handle is not needed and is given up
    // here.
    const UniqueHandle thread(info.hThread);
    return UniqueHandle(info.hProcess);
}

TProgramRun RunProgram(const std::string& commandLine, const std::string& input)
{
    return Run(commandLine, input, false);
}

TProgramRun RunProgramWithBrokenOutput(const std::string& commandLine)
{
    return Run(commandLine, std::string(), true);
}

TProgramRun RunProgramWithOpenInput(const std::string& commandLine, const std::string& input)
{
    return Run(commandLine, input, false, true);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A pipe whose writers are gone makes ReadFile fail, while a file at its end gives zero bytes;
// either ends the loop, and what was read so far is returned.
std::string ReadToEnd(HANDLE handle)
{
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    return bytes;
}

std::vector<std::string> RunLogLines(const std::string& file)
{
    std::vector<std::string> lines;
    const std::string text = ReadWholeFile(file);
    const std::string::size_type timeLength = 19;  // yyyy-mm-dd hh:mm:ss
    for (std::string::size_type start = 0; start < text.size();) {
        std::string::size_type end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Only the length is checked, not the digits: "Started: 2024-05-06 07:08:09" has 9 + 19
        // characters and becomes "Started: <time>". A line of another length stays as it is and so
        // shows up in a comparison.
        for (const std::string timed : {"Started: ", "Ended: "})
            if (line.rfind(timed, 0) == 0 && line.size() == timed.size() + timeLength) line = timed + "<time>";
        lines.push_back(line);
        // Steps over the line break. After a last line without one, start lies beyond the text and
        // the loop ends; a final line break adds no empty line.
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> Joined(std::vector<std::string> lines, const std::vector<std::string>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// The end time is written as the placeholder that RunLogLines puts in, so the two can be compared
// directly.
std::vector<std::string> RunLogEnd(const std::string& outcome, int exitCode)
{
    return {"Outcome: " + outcome, "Exit code: " + std::to_string(exitCode), "Ended: <time>"};
}
