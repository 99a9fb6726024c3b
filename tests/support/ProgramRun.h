// Running a console program as a child process with piped standard handles, the way a user's
// console or a script drives it: the input is written to its standard input, which is then
// closed (end of input), and everything it writes is collected.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "UniqueHandle.h"

struct TProgramRun {
    DWORD ExitCode = 0;
    std::string Output;       // standard output, byte for byte
    std::string ErrorOutput;  // standard error, byte for byte
};

// Runs CommandLine (program path quoted as needed, then its arguments) with Input as its whole
// standard input. Raises std::runtime_error when the program cannot be started or does not end
// within a minute (it is then terminated).
TProgramRun RunProgram(const std::string& commandLine, const std::string& input = std::string());

// As RunProgram, but the program's standard output is a pipe whose reading end is already
// closed, so that every write to it fails.
TProgramRun RunProgramWithBrokenOutput(const std::string& commandLine);

// As RunProgram, but the program's standard input stays open after Input, as a deployment tool
// may hold a pipe: a program that waits for more input runs into the time limit.
TProgramRun RunProgramWithOpenInput(const std::string& commandLine, const std::string& input = std::string());

// As RunProgram, with no standard handles at all, as a service or a deployment agent may start a
// program; it has no console of its own either. Only the exit code is known afterwards.
DWORD RunProgramWithoutConsole(const std::string& commandLine);

// A pipe to or from a child process: the end the child reads from (when ChildReads) or
// writes to is inheritable, the other end is not.
struct TChildPipe {
    UniqueHandle Read;
    UniqueHandle Write;
};
TChildPipe MakeChildPipe(bool childReads);

// Starts CommandLine with the given standard handles, which it inherits. Raises
// std::runtime_error when the program cannot be started.
UniqueHandle StartProgram(const std::string& commandLine, HANDLE input, HANDLE output, HANDLE error);

// Every byte that Handle gives until its end: the end of a file, or of a pipe whose writing
// ends are all closed.
std::string ReadToEnd(HANDLE handle);

// Puts Text in double quotes, for a path in a command line.
std::string Quoted(const std::string& text);

// The lines of a run's log (/LOG=), with the start and end times replaced by "<time>".
std::vector<std::string> RunLogLines(const std::string& file);

// Lines, then More.
std::vector<std::string> Joined(std::vector<std::string> lines, const std::vector<std::string>& more);

// The closing lines of a run's log: outcome, exit code, end time.
std::vector<std::string> RunLogEnd(const std::string& outcome, int exitCode);
