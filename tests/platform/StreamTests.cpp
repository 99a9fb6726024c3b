/*
 * Checks file streams against real files in a scratch folder, memory streams against a buffer, and
 * the message of a failed VARNEL_ASSERT. Data is written and read back by position first; the
 * failure cases then compare both the message and the system error code that an exception carries.
 * The sharing tests keep one stream open while the same file is opened, deleted or moved, so there
 * the lifetime of the held object is part of the test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Exception.h"
#include "FileStream.h"
#include "MemoryStream.h"
#include "TestSupport.h"

TEST(FileStream, CreateWriteAndReadBack)
{
    ScratchFolder scratch;
    const std::string path = scratch / "data.bin";
    {
        // The block closes the new file before it is opened again: a stream in Create mode shares
        // with nobody, so the open for reading would fail while out is alive.
        TFileStream out(path, TFileStream::Mode::Create);
        out.WriteBuffer("hello", 5);
    }
    TFileStream in(path, TFileStream::Mode::OpenRead);
    // The zeros behind the five bytes read end the string for EXPECT_STREQ.
    char buffer[8] = {};
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(in.Size(), 5);
    // From position 1 the four bytes up to the end at 5 are read. The next ReadBuffer finds
    // nothing left and must throw, where Read would return a short count.
    in.SetPosition(1);
    in.ReadBuffer(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), "ello");
    EXPECT_THROW(in.ReadBuffer(buffer, 1), EReadError);
}

TEST(FileStream, FailuresCarryTheExactMessages)
{
    ScratchFolder scratch;
    const std::string missing = scratch / "missing.bin";
    try {
        TFileStream in(missing, TFileStream::Mode::OpenRead);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + missing);
        EXPECT_EQ(e.ErrorCode(), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    }
    const std::string impossible = scratch / "no\\such\\folder.bin";
    try {
        TFileStream out(impossible, TFileStream::Mode::Create);
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + impossible);
        EXPECT_EQ(e.ErrorCode(), static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
    }
}

namespace {
// Takes one byte less than it is given, and no system call of it fails.
class TShortWritingStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    // Three bytes offered are reported as two taken, which WriteBuffer has to treat as an error.
    int32_t Write(const void*, int32_t count) override { return count - 1; }
    int64_t Seek(int64_t, SeekOrigin) override { return 0; }
};
}  // namespace

// A failed ReadFile or WriteFile gives its code to the error; a stream that ends early or takes
// fewer bytes failed no call, and its error says so.
TEST(FileStream, ShortReadsAndWritesCarryTheSystemsCodeWhereThereIsOne)
{
    ScratchFolder scratch;
    const std::string path = scratch / "three.bin";
    WriteWholeFile(path, "abc");
    char buffer[8] = {};
    const struct {
        const char* Case;
        std::function<void()> Operation;
        const char* Message;
        uint32_t Code;
    } cases[] = {
        {"read past the end",
         [&] {
             TFileStream in(path, TFileStream::Mode::OpenRead);
             in.ReadBuffer(buffer, 4);
         },
         "Stream read error", 0},
        {"write through a handle opened for reading",
         [&] {
             TFileStream in(path, TFileStream::Mode::OpenRead);
             in.WriteBuffer("x", 1);
         },
         "Stream write error", ERROR_ACCESS_DENIED},
        {"read past the end after a failed write",
         [&] {
             TFileStream in(path, TFileStream::Mode::OpenRead);
             // The refused write leaves access denied as the thread's last error. The read after
             // it gets three of four bytes without a failed call, so its error must carry 0 and
             // not that leftover.
             EXPECT_EQ(in.Write("x", 1), 0);
             in.ReadBuffer(buffer, 4);
         },
         "Stream read error", 0},
        {"a stream that takes fewer bytes",
         [&] {
             TShortWritingStream out;
             out.WriteBuffer("abc", 3);
         },
         "Stream write error", ShortWriteErrorCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        try {
            c.Operation();
            ADD_FAILURE() << "no error";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), c.Message);
            EXPECT_EQ(e.ErrorCode(), c.Code);
        }
    }
    EXPECT_EQ(ReadWholeFile(path), "abc");
}

TEST(FileStream, IsNotSharedWithOtherOpeners)
{
    ScratchFolder scratch;
    const std::string path = scratch / "held.bin";
    TFileStream held(path, TFileStream::Mode::Create);
    EXPECT_THROW(TFileStream(path, TFileStream::Mode::OpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(path, TFileStream::Mode::Create), EFCreateError);
}

// A checked data file held by Install.exe: the engine may read it too, nobody may change it.
TEST(FileStream, DenyWriteSharesWithReadersOnly)
{
    ScratchFolder scratch;
    const std::string path = scratch / "data.vnd";
    WriteWholeFile(path, "blob");
    TFileStream held(path, TFileStream::Mode::OpenReadDenyWrite);
    // Both streams only read and deny only writing, so the second open is compatible with the
    // first.
    TFileStream reader(path, TFileStream::Mode::OpenReadDenyWrite);
    char bytes[4] = {};
    EXPECT_EQ(reader.Read(bytes, 4), 4);
    EXPECT_THROW(TFileStream(path, TFileStream::Mode::OpenRead), EFOpenError);  // it wants the file alone
    EXPECT_THROW(TFileStream(path, TFileStream::Mode::Create), EFCreateError);
    // Deleting and renaming need delete access, which the open handles do not share, so both calls
    // fail while the streams exist.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(MoveFileA(path.c_str(), (scratch / "other.vnd").c_str()));
    EXPECT_EQ(ReadWholeFile(path), "blob");
}

TEST(MemoryStream, ReadsWritesAndSeeks)
{
    TMemoryStream stream;
    stream.WriteBuffer("abcdef", 6);
    stream.SetPosition(2);
    char buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    stream.SetPosition(4);
    // Writing at 4 replaces the last two bytes and adds one, so the stream grows from 6 to 7
    // bytes.
    stream.WriteBuffer("XYZ", 3);
    EXPECT_EQ(stream.Text(), "abcdXYZ");
}

TEST(Assertion, NamesTheSourceFileAndLine)
{
    try {
        // The expectation finds this line by subtracting 3 from its own, so the distance between
        // the two must stay as it is.
        VARNEL_ASSERT(1 + 1 == 3);
        FAIL() << "no error";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Assertion failure (StreamTests.cpp, line " + std::to_string(__LINE__ - 3) + ")");
    }
}
