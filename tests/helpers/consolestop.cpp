// consolestop.exe: presses Ctrl+C at a console program the moment it shows a given line, as a
// user at its console does, for tests of stopping a run.
//
//   consolestop.exe <line> <program> [arguments...]
//
// Everything after <line> is the program's command line, as written. The program runs on a
// console of this helper's own, shared by the two processes only, so the event reaches no other
// process of the test. Its standard input is a pipe that stays open (it waits at a prompt
// instead of seeing the end of the input); its output and error output are collected.
// Once a whole output line equals <line>, one CTRL_C_EVENT goes to the console. Because the
// event is sent only after the program wrote that line, it never arrives before the program
// could be at that point, whatever the load on the machine.
//
// At the end the helper writes the program's output to its own standard output and exits with
// the program's exit code. It ends the program and exits with 255 (the reason on its error
// output) when the line does not come within 40 seconds, or when the program does not end
// within 15 seconds of the event.
#include <windows.h>

#include <string>

#include "UniqueHandle.h"

namespace {
constexpr DWORD LineLimitMs = 40000;
constexpr DWORD EndLimitMs = 15000;
constexpr int HelperFailed = 255;

// The program's output as it comes, read on a thread of its own: the pipe blocks.
struct TOutput {
    HANDLE Pipe = nullptr;
    std::string Line;          // the line to wait for, without its line end
    std::string Text;          // everything read so far
    CRITICAL_SECTION Lock;
    UniqueHandle LineSeen{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

bool HoldsLine(const std::string& text, const std::string& line)
{
    const std::string whole = "\r\n" + line + "\r\n";
    return ("\r\n" + text).find(whole) != std::string::npos;
}

DWORD WINAPI ReadOutput(void* parameter)
{
    TOutput& output = *static_cast<TOutput*>(parameter);
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(output.Pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        EnterCriticalSection(&output.Lock);
        output.Text.append(buffer, count);
        const bool seen = HoldsLine(output.Text, output.Line);
        LeaveCriticalSection(&output.Lock);
        if (seen) SetEvent(output.LineSeen.get());
    }
    return 0;
}

// The first argument of a command line and what follows it, as the C runtime splits it: in
// double quotes or up to the next blank.
const char* SkipArgument(const char* text, std::string* argument)
{
    while (*text == ' ' || *text == '\t') ++text;
    bool quoted = false;
    for (; *text != '\0' && (quoted || (*text != ' ' && *text != '\t')); ++text) {
        if (*text == '"') quoted = !quoted;
        else if (argument) *argument += *text;
    }
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

void Write(HANDLE handle, const std::string& text)
{
    DWORD written = 0;
    for (size_t at = 0; at < text.size(); at += written)
        if (!WriteFile(handle, text.data() + at, DWORD(text.size() - at), &written, nullptr) || written == 0) return;
}

int Fail(const std::string& reason)
{
    Write(GetStdHandle(STD_ERROR_HANDLE), "consolestop: " + reason + "\r\n");
    return HelperFailed;
}

// This helper stays on the console to the end; the event is meant for the program only.
BOOL WINAPI IgnoreEvent(DWORD) { return TRUE; }
}

int main()
{
    TOutput output;
    std::string commandLine = SkipArgument(SkipArgument(GetCommandLineA(), nullptr), &output.Line);
    if (output.Line.empty() || commandLine.empty()) return Fail("usage: consolestop.exe <line> <program> [arguments...]");

    // The caller's handles, kept across the change of console.
    const HANDLE callerOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE callerError = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    if (!AllocConsole()) return Fail("no console: error " + std::to_string(GetLastError()));
    SetStdHandle(STD_OUTPUT_HANDLE, callerOutput);
    SetStdHandle(STD_ERROR_HANDLE, callerError);
    SetConsoleCtrlHandler(IgnoreEvent, TRUE);

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle inputRead, inputWrite, outputRead, outputWrite;
    if (!CreatePipe(inputRead.put(), inputWrite.put(), &inheritable, 0) ||
        !CreatePipe(outputRead.put(), outputWrite.put(), &inheritable, 0))
        return Fail("no pipe");
    SetHandleInformation(inputWrite.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outputRead.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead.get();
    startup.hStdOutput = outputWrite.get();
    startup.hStdError = outputWrite.get();
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
        return Fail("cannot start " + commandLine);
    const UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);
    inputRead.reset();
    outputWrite.reset();

    InitializeCriticalSection(&output.Lock);
    output.Pipe = outputRead.get();
    const UniqueHandle reader(CreateThread(nullptr, 0, ReadOutput, &output, 0, nullptr));
    if (!reader) {
        TerminateProcess(process.get(), 1);
        return Fail("no reader thread");
    }

    std::string failure;
    const HANDLE lineOrEnd[] = {output.LineSeen.get(), process.get()};
    if (WaitForMultipleObjects(2, lineOrEnd, FALSE, LineLimitMs) != WAIT_OBJECT_0) {
        failure = "the line \"" + output.Line + "\" did not come";
    } else if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        failure = "no console event: error " + std::to_string(GetLastError());
    } else if (WaitForSingleObject(process.get(), EndLimitMs) != WAIT_OBJECT_0) {
        failure = "the program did not end after Ctrl+C";
    }
    if (!failure.empty()) TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), INFINITE);
    // The input is closed only now: the program never saw the end of its input.
    inputWrite.reset();
    WaitForSingleObject(reader.get(), INFINITE);
    DeleteCriticalSection(&output.Lock);
    Write(callerOutput, output.Text);
    if (!failure.empty()) return Fail(failure);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
    return int(exitCode);
}
