// Console lines over two file handles (normally the process's standard input and output):
// WriteFile and ReadFile on the bytes as they are, with no code page conversion.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "Exception.h"

class TConsole {
public:
    // Receives every byte written and every line read, as the console shows them.
    using TEcho = void (*)(const std::string& text);

    TConsole(HANDLE input, HANDLE output) : input_(input), output_(output) {}
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    // Writes the bytes in one WriteFile call, so nothing waits in a buffer of ours.
    // Raises EInOutError when the write fails or stores fewer bytes, unless output errors are
    // ignored.
    void Write(const std::string& text);
    // Writes Text followed by CR LF.
    void WriteLine(const std::string& text = std::string());

    // Reads one line and returns at most maxLength of its characters; the rest of the line, its
    // end included, is read and dropped. A line ends at CR (a LF right after it belongs to it),
    // at a LF alone, or at the end of input; character 26 (Ctrl+Z) is the end of input, and
    // once there every read yields empty text. A broken pipe is the end of input, not an error;
    // any other failed read raises EInOutError.
    std::string ReadLine(std::size_t maxLength = std::string::npos);
    // True once the end of input has been read.
    bool AtEnd() const { return atEnd_; }
    // True when the last read was broken off by Ctrl+C or Ctrl+Break at a console: it yielded
    // nothing, though the input has not ended.
    bool Interrupted() const { return interrupted_; }

    // Output errors then no longer raise: nobody may be there to read the output (a program
    // started without a console, or with its output closed).
    void IgnoreOutputErrors() { ignoreOutputErrors_ = true; }
    // Echo (null: none) receives what the console shows from now on.
    void SetEcho(TEcho echo) { echo_ = echo; }

    // True when the input is a console (GetConsoleMode succeeds), false for a pipe, a file or NUL.
    bool InputIsConsole() const;

private:
    // Reads one byte; false at the end of input.
    bool ReadChar(char& c);

    HANDLE input_;
    HANDLE output_;
    TEcho echo_ = nullptr;
    bool ignoreOutputErrors_ = false;
    bool atEnd_ = false;
    bool interrupted_ = false;
    // A CR ended the last line; a LF that comes next still belongs to it. Dropping the LF when the
    // next line is read, rather than waiting for it now, keeps a reader of "answer\r" from blocking.
    bool skipLineFeed_ = false;
};

// The console of the running program: its standard input and output handles.
TConsole& StandardConsole();

// Writes Text to the standard error handle as far as that works; failures are not reported
// (this is how failures are reported).
void WriteStandardError(const std::string& text) noexcept;
