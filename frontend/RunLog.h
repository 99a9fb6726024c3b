// The log of a run (/LOG=<file>): the command line, the start time, everything the console shows,
// the outcome, the exit code and the end time. Each piece is written to the file as it comes,
// so a run that is killed leaves its log up to that moment.
#pragma once

#include <string>

enum class TLogStart {
    NewLog,        // the program's own run: the file is created or replaced
    ContinuedLog,  // a copy of the program carries on the log its original began
};

// Opens the run's log; a new log starts with the command line and the start time. Raises
// EInOutError with the system's error code when the file cannot be created or opened.
void OpenRunLog(const std::string& file, TLogStart start);

// True while a log is open.
bool RunLogOpen();

// Appends Text to the log when one is open; write errors are ignored (the console still shows
// the run).
void LogText(const std::string& text) noexcept;

// Ends the log: the outcome that ExitCode stands for, the exit code and the end time.
void LogRunEnd(int exitCode) noexcept;
