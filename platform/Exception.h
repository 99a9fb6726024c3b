// The root of every error the system raises, and the run-time error kinds built on it.
// An error carries its message text, which is what reaches the user, and, when a system call's
// failure raised it, that call's error code.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "PlatformMessages.h"

class Exception : public std::exception {
public:
    // errorCode is the failed call's GetLastError value or returned status (a registry call's
    // status, a COM call's HRESULT); 0 for an error that no system call reported (bad input, a
    // broken rule of the script, a stream that ends early).
    explicit Exception(std::string message, uint32_t errorCode = 0)
        : message_(std::move(message)), errorCode_(errorCode) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    uint32_t ErrorCode() const noexcept { return errorCode_; }

private:
    std::string message_;
    uint32_t errorCode_;
};

// Run-time error kinds. Each adds nothing but its name, so callers may tell them apart.
class EAssertionFailed : public Exception { public: using Exception::Exception; };
class EConvertError : public Exception { public: using Exception::Exception; };
class EListError : public Exception { public: using Exception::Exception; };
class EStreamError : public Exception { public: using Exception::Exception; };
class EFOpenError : public EStreamError { public: using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { public: using EStreamError::EStreamError; };
class EReadError : public EStreamError { public: using EStreamError::EStreamError; };
class EWriteError : public EStreamError { public: using EStreamError::EStreamError; };
class EOutOfMemory : public Exception { public: using Exception::Exception; };
// A failed console read or write, or a failed write of a file that the front ends extract. Its
// error code becomes the front ends' exit code.
class EInOutError : public Exception { public: using Exception::Exception; };

// The error code of a write that stored fewer bytes than asked.
constexpr uint32_t ShortWriteErrorCode = 101;


// Raises EAssertionFailed "Assertion failure (<source file>, line <n>)".
[[noreturn]] void AssertionFailed(const char* sourceFile, int line);

// Checks an internal precondition. A violation is a programming error, never bad input.
#define VARNEL_ASSERT(condition) \
    do { if (!(condition)) AssertionFailed(__FILE__, __LINE__); } while (false)
