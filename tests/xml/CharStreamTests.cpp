/*
 * Runs the character reader and writer against memory streams and checks both the bytes that pass
 * and the way the stream is used. Reader tests pull characters one at a time, then look at the end
 * marker, the consumed count and the position left behind. Writer tests compare the sizes of the
 * blocks handed over before and after Flush, because bytes wait in the writer until then. Many
 * sizes sit just around 4096, the block size of both classes, where a refill or hand-over takes
 * place.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Exception.h"
#include "MemoryStream.h"
#include "TestStreams.h"
#include "UCharStreamReader.h"
#include "UCharStreamWriter.h"

namespace {

// Bytes without any of the folded characters 9 to 13, and without NUL.
std::string PlainBytes(size_t count)
{
    // The letters repeat every 26 bytes and 4096 is not a multiple of 26 (157 * 26 = 4082), so a
    // block that is lost or delivered twice shifts the pattern and shows in a comparison.
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += static_cast<char>('A' + i % 26);
    return bytes;
}

std::string ReadAll(TCharStreamReader& reader, size_t count)
{
    // Asks for exactly count characters and does not stop at the end of the stream, so a count
    // beyond the data pads the result with NULs.
    std::string result;
    for (size_t i = 0; i < count; ++i) result += reader.ReadChar();
    return result;
}

}  // namespace

TEST(CharStreamReader, FoldsOnlyCharacters9To13IntoSpaces)
{
    struct Case { std::string input, expected; };
    // Folding is one to one: "\r\n" becomes two spaces, which is why the input size also serves as
    // the number of characters to read. 8 and 14 are the neighbours just outside the folded range.
    // Strings with a NUL inside need their explicit length, or they would end there.
    const std::vector<Case> cases = {
        {"a\tb", "a b"},
        {"\r\n", "  "},
        {"\v\f", "  "},
        {" x ", " x "},
        {std::string("\x08\x0e\x1f\x7f", 4), std::string("\x08\x0e\x1f\x7f", 4)},
        {"\xff\x80", "\xff\x80"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},  // NUL is delivered like any other byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TMemoryStream stream(c.input);
        TCharStreamReader reader(stream);
        EXPECT_EQ(ReadAll(reader, c.input.size()), c.expected);
        EXPECT_EQ(reader.ReadChar(), '\0');
    }
}

TEST(CharStreamReader, DeliversEveryByteAcrossBufferBoundariesThenNulForever)
{
    // 4097 needs a second fill for a single byte, and 3 * 4096 + 1 = 12289 needs a fourth.
    for (size_t size : {0u, 1u, 4095u, 4096u, 4097u, 5000u, 3u * 4096u + 1u}) {
        SCOPED_TRACE(size);
        const std::string data = PlainBytes(size);
        TMemoryStream stream(data);
        TCharStreamReader reader(stream);
        EXPECT_EQ(ReadAll(reader, size), data);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.ReadChar(), '\0');
        // The three NULs read past the end must not count as consumed.
        EXPECT_EQ(reader.Consumed(), static_cast<int32_t>(size));
    }
}

TEST(CharStreamReader, RefillsAsTheLastBufferedByteIsDelivered)
{
    TMemoryStream stream(PlainBytes(5000));
    TCharStreamReader reader(stream);
    // The constructor already fills the first block, before a character is asked for.
    EXPECT_EQ(stream.Position(), 4096);
    ReadAll(reader, 4095);
    EXPECT_EQ(stream.Position(), 4096);
    reader.ReadChar();  // the 4096th
    // Taking the last of the 4096 buffered bytes fetches the remaining 904 at once, not on the
    // following read.
    EXPECT_EQ(stream.Position(), 5000);
}

TEST(CharStreamReader, LeavesTheStreamAfterTheLastDeliveredCharacter)
{
    struct Case { size_t size; int64_t start; size_t reads; int64_t expected; };
    const std::vector<Case> cases = {
        {0, 0, 0, 0},
        {0, 0, 5, 0},          // NULs at the end are not counted
        {5000, 100, 10, 110},  // although it read ahead up to 4096 bytes
        {5000, 100, 0, 100},
        {5000, 0, 4096, 4096},
        {5000, 4990, 20, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TMemoryStream stream(PlainBytes(c.size));
        stream.SetPosition(c.start);
        {
            // The reader's destructor moves the stream back over what was read ahead but not
            // delivered, so the position is checked after this scope. With start 100 and 10 reads
            // it goes from 4196 back to 110.
            TCharStreamReader reader(stream);
            ReadAll(reader, c.reads);
        }
        EXPECT_EQ(stream.Position(), c.expected);
    }
}

TEST(CharStreamWriter, HandsTheStreamWholeBlocksAndTheRestOnFlush)
{
    struct Case { size_t size; std::vector<int32_t> blocks; };
    const std::vector<Case> cases = {
        {0, {}},
        {1, {1}},
        {4095, {4095}},
        {4096, {4096}},
        {4097, {4096, 1}},
        {8192, {4096, 4096}},
        {8193, {4096, 4096, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string data = PlainBytes(c.size);
        TRecordingStream stream;
        TCharStreamWriter writer(stream);
        writer.WriteString(data);
        // A full buffer goes out only when the next byte arrives, so the last block waits.
        std::vector<int32_t> beforeEnd = c.blocks;
        // For 8193 bytes two full blocks have gone out and one byte waits; for 4096 nothing has
        // gone out yet. An empty list has no last block to remove.
        if (!beforeEnd.empty()) beforeEnd.pop_back();
        EXPECT_EQ(stream.writes, beforeEnd);
        writer.Flush();
        EXPECT_EQ(stream.writes, c.blocks);
        EXPECT_EQ(stream.Text(), data);
    }
}

TEST(CharStreamWriter, WritesLinesWithCrLf)
{
    struct Case { const char* name; void (*write)(TCharStreamWriter&); std::string expected; };
    const std::vector<Case> cases = {
        {"empty string", [](TCharStreamWriter& w) { w.WriteString(""); }, ""},
        {"empty line", [](TCharStreamWriter& w) { w.WriteLine(""); }, "\r\n"},
        {"line", [](TCharStreamWriter& w) { w.WriteLine("ab"); }, "ab\r\n"},
        {"eol", [](TCharStreamWriter& w) { w.WriteEOL(); }, "\r\n"},
        {"char", [](TCharStreamWriter& w) { w.WriteChar('\xff'); }, "\xff"},
        {"control bytes unchanged",
         [](TCharStreamWriter& w) { w.WriteString(std::string("\t\n\0", 3)); }, std::string("\t\n\0", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream;
        TCharStreamWriter writer(stream);
        c.write(writer);
        writer.Flush();
        EXPECT_EQ(stream.Text(), c.expected);
    }
}

TEST(CharStreamWriter, FlushHandsOverWithoutWaitingForAFullBlock)
{
    TRecordingStream stream;
    TCharStreamWriter writer(stream);
    writer.WriteString("abc");
    EXPECT_TRUE(stream.writes.empty());
    writer.Flush();
    EXPECT_EQ(stream.Text(), "abc");
    writer.Flush();  // nothing waiting: nothing reaches the stream
    // The braces make a list holding the single size 3, not three zeros.
    EXPECT_EQ(stream.writes, std::vector<int32_t>{3});
}

TEST(CharStreamWriter, RefusedBytesRaiseTheWriteErrorAndStayBuffered)
{
    TRecordingStream stream;
    stream.refuse = true;
    TCharStreamWriter writer(stream);
    writer.WriteString("abc");
    try {
        // The stream takes two of the three bytes, and this short count is what the writer turns
        // into an error.
        writer.Flush();
        FAIL() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    stream.refuse = false;
    writer.Flush();
    // The second Flush hands over all three bytes again, including the two that the stream had
    // accepted before the error.
    EXPECT_EQ(stream.writes, (std::vector<int32_t>{3, 3}));
}

TEST(CharStreamWriter, DestructorNeitherWritesNorRaises)
{
    struct Case { const char* name; bool refuse; };
    for (const Case& c : {Case{"accepting stream", false}, Case{"refusing stream", true}}) {
        SCOPED_TRACE(c.name);
        TRecordingStream stream;
        stream.refuse = c.refuse;
        // The writer is created and destroyed inside the checked block, so the check covers its
        // destructor. Text that was not flushed is dropped, so callers must call Flush themselves.
        EXPECT_NO_THROW({
            TCharStreamWriter writer(stream);
            writer.WriteString("unflushed");
        });
        EXPECT_TRUE(stream.writes.empty());
    }
}

TEST(CharStreamWriter, ErrorInFlightLeavesTheWriterQuietly)
{
    TRecordingStream stream;
    stream.refuse = true;
    // A second exception from the destructor would end the process instead of reaching here.
    EXPECT_THROW(
        {
            TCharStreamWriter writer(stream);
            writer.WriteChar('x');
            throw std::runtime_error("first");
        },
        std::runtime_error);
    EXPECT_TRUE(stream.writes.empty());
}
