// probe.exe: a stand-in for the programs that the engine starts, for tests of program runs.
//
// Everything it does is chosen by environment variables, which pass unchanged through any
// quoting of the command line, and by optional arguments of the form name=value:
//   PROBE_RECORD=<file>   writes its raw command line (GetCommandLineA, byte for byte, no line
//                         end) into <file> just before it exits; the file's presence shows that
//                         the program has run to its end.
//   PROBE_EXIT=<n>        exits with <n> (decimal, or hexadecimal with 0x); default 0.
//   exit=<n>              as PROBE_EXIT, and wins over it.
//   cwd=<file>            writes its current folder (GetCurrentDirectoryA) into <file>.
//   hold=<file>           opens <file> for reading and writing without sharing, writes the line
//                         "held" to its standard output, and keeps the file open until its
//                         standard input ends (the test closes its end of the pipe), then exits.
//   pause=<file>          unless <file> exists, creates it with its process id (decimal) and
//                         waits until it is gone (at most two minutes), so that a test can act
//                         on the program that started it while it waits, and end it by its id.
//   load=<name>           loads the DLL <name> through the system's usual search, which begins
//                         with the program's own folder, as a program that does not limit its
//                         DLL search would.
//   at-restart=<file>     asks for <file>'s removal at the next restart (the kit's own
//                         RemoveAtRestart), for tests of changes to that list from several
//                         programs at once.
// Any other argument is ignored, so a test may add arguments only to see them recorded.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "FileSystem.h"
#include "HelperRecord.h"

namespace {
UINT ParseCode(const std::string& text)
{
    return static_cast<UINT>(std::strtoll(text.c_str(), nullptr, 0));
}

void HoldUntilInputEnds(const std::string& path)
{
    const UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    const char* reply = file ? "held\r\n" : "failed\r\n";
    DWORD count = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), reply, static_cast<DWORD>(std::strlen(reply)), &count, nullptr);
    char buffer[64];
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr) && count > 0) {
    }
}

void PauseWhileFileExists(const std::string& path)
{
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    WriteTextFile(path, std::to_string(GetCurrentProcessId()));
    const ULONGLONG limit = GetTickCount64() + 120000;
    while (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES && GetTickCount64() < limit) Sleep(20);
}
}

int main(int argc, char** argv)
{
    UINT exitCode = ParseCode(Environment("PROBE_EXIT"));
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
        if (name == "exit") {
            exitCode = ParseCode(value);
        } else if (name == "cwd") {
            char folder[MAX_PATH];
            const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
            WriteTextFile(value, std::string(folder, length));
        } else if (name == "hold") {
            HoldUntilInputEnds(value);
        } else if (name == "pause") {
            PauseWhileFileExists(value);
        } else if (name == "load") {
            LoadLibraryA(value.c_str());
        } else if (name == "at-restart") {
            RemoveAtRestart(value);
        }
    }
    const std::string record = Environment("PROBE_RECORD");
    if (!record.empty()) WriteTextFile(record, GetCommandLineA());
    ExitProcess(exitCode);
}
