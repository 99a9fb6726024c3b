/*
 * Reads lines from and writes text to a pair of Windows handles, passing both on to an optional
 * echo callback. ReadLine builds its line from ReadChar, which reads one byte at a time and sorts
 * end of input, interruption and real failure apart. End of input is remembered for good, while an
 * interruption is forgotten when the next ReadLine starts.
 */
#include "Console.h"

#include "Format.h"
#include "PlatformMessages.h"

namespace {
constexpr char CtrlZ = 26;

[[noreturn]] void RaiseInOutError(const char* operation, DWORD errorCode)
{
    throw EInOutError(FormatText(SConsoleError, {operation}), errorCode);
}
}

void TConsole::Write(const std::string& text)
{
    // The echo comes first, so it gets the text even when the write then fails.
    if (echo_) echo_(text);
    DWORD written = 0;
    const bool writeFailed = !WriteFile(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (ignoreOutputErrors_) return;
    if (writeFailed) RaiseInOutError(SConsoleWrite, GetLastError());
    if (written != text.size()) RaiseInOutError(SConsoleWrite, ShortWriteErrorCode);
}

void TConsole::WriteLine(const std::string& text) { Write(text + "\r\n"); }

bool TConsole::ReadChar(char& c)
{
    if (atEnd_) return false;
    DWORD read = 0;
    // A successful read need not reset the last error, so a stale ERROR_OPERATION_ABORTED would
    // make plain end of input look like an interruption.
    SetLastError(ERROR_SUCCESS);
    if (!ReadFile(input_, &c, 1, &read, nullptr)) {
        const DWORD errorCode = GetLastError();
        if (errorCode == ERROR_OPERATION_ABORTED) {
            interrupted_ = true;
            return false;
        }
        if (errorCode != ERROR_BROKEN_PIPE && errorCode != ERROR_HANDLE_EOF)
            RaiseInOutError(SConsoleRead, errorCode);
        read = 0;
    }
    // A console read that Ctrl+C breaks off succeeds with nothing read and says why.
    if (read == 0 && GetLastError() == ERROR_OPERATION_ABORTED) {
        interrupted_ = true;
        return false;
    }
    if (read == 0 || c == CtrlZ) atEnd_ = true;
    return !atEnd_;
}

std::string TConsole::ReadLine(std::size_t maxLength)
{
    interrupted_ = false;
    std::string line;
    char c = 0;
    bool first = true;
    while (ReadChar(c)) {
        // A carriage return ends the line at once, and its line feed is dropped by the next call:
        // "a\r\n\nb" gives "a", "" and "b".
        const bool droppedLineFeed = first && skipLineFeed_ && c == '\n';
        first = false;
        skipLineFeed_ = false;
        if (droppedLineFeed) continue;
        if (c == '\r') {
            skipLineFeed_ = true;
            break;
        }
        if (c == '\n') break;
        // Characters beyond maxLength are still consumed, so they don't turn up as the next line.
        if (line.size() < maxLength) line += c;
    }
    if (echo_ && !(line.empty() && (atEnd_ || interrupted_))) echo_(line + "\r\n");
    return line;
}

bool TConsole::InputIsConsole() const
{
    DWORD mode = 0;
    return GetConsoleMode(input_, &mode) != FALSE;
}

TConsole& StandardConsole()
{
    // Never destroyed: a reader thread left waiting at the prompt after a stop still uses it
    // while the process ends.
    static TConsole& console = *new TConsole(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
    return console;
}

void WriteStandardError(const std::string& text) noexcept
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
