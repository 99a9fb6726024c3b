// The root of every error the system raises, and the run-time error kinds built on it.
// An error carries only its message text: the message is what reaches the user.
#pragma once

#include <exception>
#include <string>

#include "PlatformMessages.h"

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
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


// Raises EAssertionFailed "Assertion failure (<source file>, line <n>)".
[[noreturn]] void AssertionFailed(const char* sourceFile, int line);

// Checks an internal precondition. A violation is a programming error, never bad input.
#define VARNEL_ASSERT(condition) \
    do { if (!(condition)) AssertionFailed(__FILE__, __LINE__); } while (false)
