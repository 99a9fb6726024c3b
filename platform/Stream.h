// Byte streams: the abstraction that the markup layer and the engine read and write through.
#pragma once

#include <cstdint>

#include "PlatformMessages.h"

enum class SeekOrigin { Begin, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Reads up to count bytes; returns how many were read (0 at the end of the data or on error).
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Writes up to count bytes; returns how many were accepted.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // Moves the position and returns the new one.
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;

    // The system's error code of the last Read or Write when a system call of it failed; 0 when
    // none did. A read that stops at the end of the data fails no call, so it has no code.
    virtual uint32_t FailureCode() const { return 0; }

    int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, SeekOrigin::Begin); }
    int64_t Size();

    // Reads exactly count bytes or raises EReadError "Stream read error", with FailureCode as
    // its error code (0 for a stream that ended early).
    void ReadBuffer(void* buffer, int32_t count);
    // Writes exactly count bytes or raises EWriteError "Stream write error", with FailureCode
    // as its error code, or ShortWriteErrorCode when the stream took fewer bytes without a
    // failed call.
    void WriteBuffer(const void* buffer, int32_t count);
};

