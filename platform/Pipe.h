// An anonymous pipe between a program and a child process it starts, and the handles a child
// inherits from its parent: how the two halves of a program that hands its work over to a copy
// of itself talk to each other.
#pragma once

#include <cstdint>
#include <string>

#include "UniqueHandle.h"

// CreatePipe; the writing end is inheritable, the reading end stays the caller's alone.
// False when the system refuses.
bool CreateInheritablePipe(UniqueHandle& readEnd, UniqueHandle& writeEnd);

// Writes all of Text (WriteFile); false when the reader has gone or the write fails.
bool WriteToPipe(HANDLE pipe, const std::string& text);

// Reads until every writer has closed its end (ReadFile until the pipe breaks).
std::string ReadPipeToEnd(HANDLE pipe);

// True when Handle is an open pipe of this process (GetFileType).
bool IsPipeHandle(HANDLE handle);

// DuplicateHandle with the same access, inheritable; empty when Handle cannot be duplicated
// (a null standard handle, for one).
UniqueHandle InheritableCopy(HANDLE handle);

// A handle to this process that a child inherits, good for waiting on this process's end.
UniqueHandle InheritableHandleToThisProcess();

// True when Handle is a handle to a process (GetProcessId).
bool IsProcessHandle(HANDLE handle);

// Waits at most TimeoutMs for the process to end; true when it has.
bool WaitForProcessEnd(HANDLE process, uint32_t timeoutMs);

// Handles cross a command line as decimal numbers: their values are the same in a child that
// inherited them.
std::string HandleText(HANDLE handle);
// The handle a decimal number names; null when Text is not one.
HANDLE HandleFromText(const std::string& text);

// Suspends the calling thread (Sleep).
void PauseFor(uint32_t milliseconds);

// The process's standard input, output and error handles as inheritable copies; a handle the
// process lacks stays empty.
struct TStandardHandles {
    UniqueHandle Input;
    UniqueHandle Output;
    UniqueHandle Error;
};
TStandardHandles InheritableStandardHandles();
