// Whole files written at once from memory, as the front ends write the payloads they carry.
#include <gtest/gtest.h>

#include <string>

#include "Console.h"
#include "NewFile.h"
#include "TestSupport.h"

namespace {
constexpr size_t WriteBlock = 256 * 1024;  // the writer's block
}

TEST(NewFile, WritesEveryByteAtTheSizesAroundTheBlock)
{
    ScratchFolder scratch;
    // Nothing, one byte, one short of a block, exactly one, one over, and three blocks with a
    // remainder of 5.
    for (size_t size : {size_t(0), size_t(1), WriteBlock - 1, WriteBlock, WriteBlock + 1, 3 * WriteBlock + 5}) {
        SCOPED_TRACE(size);
        std::string data(size, '\0');
        // The block's index is added because i * 7 alone repeats every 256 bytes and so looks the
        // same in every block. With it, byte 0 is 0 and byte 262144 is 1, so a block repeated or
        // out of order shows.
        for (size_t i = 0; i < size; ++i) data[i] = char(i * 7 + i / WriteBlock);
        const std::string path = scratch / ("data" + std::to_string(size) + ".bin");
        WriteWholeFile(path, "an older and longer file that must not survive in part " + std::string(size, 'x'));
        WriteNewFile(path, data.data(), data.size());
        EXPECT_TRUE(ReadWholeFile(path) == data);
    }
}

TEST(NewFile, ACreationFailureNamesTheFile)
{
    ScratchFolder scratch;
    // Neither folder of this path was made, so creation must fail.
    const std::string path = scratch / "missing\\folder\\data.bin";
    try {
        WriteNewFile(path, "x", 1);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + path);
    }
}
