// The shared member reader and its inflating reader: every member's Adler-32 is checked,
// wherever its trailer falls among the blocks the reader takes in and gives out, and a member
// must hold exactly the bytes its size declares.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "MemoryStream.h"
#include "UMemberReader.h"

namespace {
using Bytes = std::vector<uint8_t>;

// The reader takes its input in blocks of this size, counted from the member's start.
constexpr size_t InputBlock = 64 * 1024;
constexpr size_t StoredBlockHeader = 5;
constexpr size_t ZlibHeaderAndTrailer = 2 + 4;

Bytes Pattern(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 31 + i / 253);
    return bytes;
}

// A zlib stream of stored blocks of at most blockSize bytes: a flipped data byte keeps it a valid
// stream, and only the checksum can tell.
Bytes StoredZlib(const Bytes& content, size_t blockSize)
{
    Bytes stream = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t count = std::min(blockSize, content.size() - at);
        const bool last = at + count == content.size();
        const uint32_t length = uint32_t(count);
        stream.insert(stream.end(), {uint8_t(last ? 1 : 0), uint8_t(length), uint8_t(length >> 8),
                                     uint8_t(~length), uint8_t(~length >> 8)});
        stream.insert(stream.end(), content.begin() + std::ptrdiff_t(at), content.begin() + std::ptrdiff_t(at + count));
        at += count;
    } while (at < content.size());
    const uLong adler = adler32(adler32(0, nullptr, 0), content.data(), uInt(content.size()));
    stream.insert(stream.end(), {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
    return stream;
}

// The content length whose stored stream is exactly streamLength bytes long.
size_t ContentLengthFor(size_t streamLength, size_t blockSize)
{
    for (size_t length = streamLength - ZlibHeaderAndTrailer - StoredBlockHeader; length > 0; --length) {
        const size_t blocks = std::max<size_t>(1, (length + blockSize - 1) / blockSize);
        if (ZlibHeaderAndTrailer + blocks * StoredBlockHeader + length == streamLength) return length;
    }
    ADD_FAILURE() << "no content length for a stream of " << streamLength;
    return 0;
}

// Reads a member of size bytes as the engine and the builder do, in blocks of the chunk's size.
// "ok" with the content read, or the error's message.
std::string ReadMember(const Bytes& blob, size_t pos, size_t size, size_t chunk, Bytes& content,
                       bool compressed = true)
{
    TMemoryStream source(std::string(blob.begin(), blob.end()));
    TMemoryStream target;
    content.clear();
    try {
        TMemberReader(source, int32_t(chunk)).Copy(int64_t(pos), int32_t(size), compressed, target);
    } catch (const Exception& error) {
        return error.Message();
    }
    content.assign(target.Data().begin(), target.Data().end());
    return "ok";
}

Bytes Blob(size_t pos, const Bytes& member)
{
    Bytes blob(pos, 'p');
    blob.insert(blob.end(), member.begin(), member.end());
    const Bytes next = {0x78, 0xDA, 0x01, 0x02};  // the start of a next member
    blob.insert(blob.end(), next.begin(), next.end());
    return blob;
}
}

// The regression: a data byte flipped in a member whose trailer lies 1 to 4 bytes past an input
// block boundary used to install as "Success", the checksum never read.
TEST(InflateReader, ChecksumCheckedWhereverTheTrailerFalls)
{
    for (size_t boundary : {InputBlock, 2 * InputBlock})
        for (size_t past = 1; past <= 4; ++past)
            for (size_t storedBlock : {size_t(65535), size_t(10000)})
                for (size_t pos : {size_t(0), size_t(7)})
                    for (bool flipped : {false, true}) {
                        const Bytes content = Pattern(ContentLengthFor(boundary + past, storedBlock));
                        Bytes member = StoredZlib(content, storedBlock);
                        ASSERT_EQ(member.size(), boundary + past);
                        if (flipped) member[2 + StoredBlockHeader + content.size() / 3 % 1000] ^= 0x10;
                        const Bytes blob = Blob(pos, member);
                        for (size_t chunk : {content.size(), InputBlock, size_t(4093)}) {
                            SCOPED_TRACE("trailer ends " + std::to_string(past) + " past " + std::to_string(boundary) +
                                         ", stored blocks of " + std::to_string(storedBlock) + ", at " +
                                         std::to_string(pos) + ", read in chunks of " + std::to_string(chunk) +
                                         (flipped ? ", a byte flipped" : ""));
                            Bytes read;
                            const std::string outcome = ReadMember(blob, pos, content.size(), chunk, read);
                            EXPECT_EQ(outcome, flipped ? "error" : "ok");
                            if (!flipped) {
                                EXPECT_TRUE(read == content);
                            }
                        }
                    }
}

TEST(InflateReader, EndsOfStreams)
{
    const Bytes content = Pattern(InputBlock + 100);
    const Bytes member = StoredZlib(content, 65535);
    Bytes flipped = member;
    flipped[flipped.size() - 50] ^= 0x01;
    Bytes cutInTrailer(member.begin(), member.end() - 2);
    Bytes cutBeforeTrailer(member.begin(), member.end() - 4);
    Bytes deflated(compressBound(uLong(content.size())));
    uLongf deflatedLength = uLongf(deflated.size());
    ASSERT_EQ(compress2(deflated.data(), &deflatedLength, content.data(), uLong(content.size()), 9), Z_OK);
    deflated.resize(deflatedLength);
    Bytes deflatedFlipped = deflated;
    deflatedFlipped[deflatedLength - 1] ^= 0x01;

    struct Case {
        const char* description;
        Bytes blob;
        size_t size;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        // A size below what the stream holds is refused, whatever lies past it.
        {"damage past the bytes asked for", flipped, content.size() - 60, "Stream read error"},
        {"damage among the last bytes", flipped, content.size(), "error"},
        {"the trailer cut in half", cutInTrailer, content.size(), "Stream read error"},
        {"no trailer at all", cutBeforeTrailer, content.size(), "Stream read error"},
        {"more asked for than the stream holds", member, content.size() + 1, "Stream read error"},
        {"deflated at the maximum level", deflated, content.size(), "ok"},
        {"deflated, a wrong checksum", deflatedFlipped, content.size(), "error"},
        {"no zlib stream", Bytes(100, 'x'), 10, "error"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        for (size_t chunk : {test.size, size_t(65536), size_t(1)}) {
            SCOPED_TRACE("chunks of " + std::to_string(chunk));
            Bytes read;
            EXPECT_EQ(ReadMember(test.blob, 0, test.size, chunk, read), test.outcome);
            if (test.outcome == "ok") {
                EXPECT_TRUE(read == content);
            }
        }
    }
}

// The size a script declares must be the member's: one byte fewer used to install a truncated
// file as "Success". Stored and compressed members of 20,000 bytes, read with a block that holds
// them whole and with one that does not.
TEST(MemberReader, SizeMustMatchTheMember)
{
    const size_t length = 20000;
    const Bytes content = Pattern(length);
    Bytes deflated(compressBound(uLong(length)));
    uLongf deflatedLength = uLongf(deflated.size());
    ASSERT_EQ(compress2(deflated.data(), &deflatedLength, content.data(), uLong(length), 9), Z_OK);
    deflated.resize(deflatedLength);
    const Bytes compressed = Blob(3, deflated);
    Bytes stored(3, 'p');
    stored.insert(stored.end(), content.begin(), content.end());

    struct Case {
        const char* description;
        const Bytes& blob;
        bool compressed;
        size_t size;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"compressed, the size it holds", compressed, true, length, "ok"},
        {"compressed, one below", compressed, true, length - 1, "Stream read error"},
        {"compressed, one above", compressed, true, length + 1, "Stream read error"},
        {"compressed, half", compressed, true, length / 2, "Stream read error"},
        {"compressed, 1", compressed, true, 1, "Stream read error"},
        {"compressed, 0 reads nothing", compressed, true, 0, "ok"},
        {"stored, the size it holds", stored, false, length, "ok"},
        {"stored, past the end of the blob", stored, false, length + 1, "Stream read error"},
        {"stored, at the end of the blob", stored, false, 0, "ok"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        for (size_t chunk : {size_t(256 * 1024), size_t(4096)}) {
            SCOPED_TRACE("blocks of " + std::to_string(chunk));
            Bytes read;
            EXPECT_EQ(ReadMember(test.blob, 3, test.size, chunk, read, test.compressed), test.outcome);
            if (test.outcome == "ok") {
                EXPECT_TRUE(std::equal(read.begin(), read.end(), content.begin(), content.begin() + test.size));
                EXPECT_EQ(read.size(), test.size);
            }
        }
    }
}

// A stored member that starts past the end of the blob holds nothing.
TEST(MemberReader, StoredMemberPastTheEndOfTheBlob)
{
    const Bytes blob = Pattern(100);
    Bytes read;
    EXPECT_EQ(ReadMember(blob, 100, 1, 4096, read, false), "Stream read error");
    EXPECT_EQ(ReadMember(blob, 5000, 20000, 4096, read, false), "Stream read error");
    EXPECT_EQ(ReadMember(blob, 99, 1, 4096, read, false), "ok");
}
