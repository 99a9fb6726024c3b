// The digest and the description that tie a package to the data file beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryStream.h"
#include "UDataFile.h"
#include "USha256.h"

namespace {
// Feeds the text in steps of the given size, so one input can be hashed with different splits. An
// empty text never reaches Add, which leaves Finish to give the digest of no data.
std::string Digest(const std::string& text, size_t piece)
{
    TSha256 sha;
    // The last piece is cut to what remains: 56 bytes in steps of 55 are added as 55 and 1.
    for (size_t at = 0; at < text.size(); at += piece) sha.Add(text.data() + at, std::min(piece, text.size() - at));
    return TSha256::Hex(sha.Finish());
}

// Builds the description of a data file from its content, so that size and digest agree.
TDataFileInfo InfoOf(const std::string& name, const std::string& content)
{
    TDataFileInfo info;
    info.Name = name;
    info.Size = content.size();
    TSha256 sha;
    sha.Add(content.data(), content.size());
    info.Digest = sha.Finish();
    return info;
}
}

// The standard test vectors, fed whole and in pieces that cross the 64-byte blocks at every
// offset that matters.
TEST(Sha256, StandardVectors)
{
    struct Case {
        std::string input;
        const char* digest;
    };
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
         "mnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55 and 56 bytes: the length field just fits into the last block, or needs one more.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    };
    for (const Case& test : cases) {
        // The trace is cut to 60 characters because one input is a million bytes long.
        SCOPED_TRACE(test.input.substr(0, 60));
        // Steps of 63 and 65 move the start of each piece by one byte against the 64-byte blocks.
        // The last size is larger than the input, so a text that is not empty goes in with a
        // single call.
        for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(65), test.input.size() + 1})
            EXPECT_EQ(Digest(test.input, piece), test.digest) << "in pieces of " << piece;
    }
}

// Encode writes whatever name it is given; the refusal is left to Decode, which returns no value
// for a bad description instead of raising.
TEST(DataFileInfo, DescriptionRoundTripsAndRefusesWhatIsNone)
{
    const TDataFileInfo info = InfoOf("Setup.vnd", "the blob");
    const std::string bytes = info.Encode();
    const std::optional<TDataFileInfo> read = TDataFileInfo::Decode(bytes.data(), bytes.size());
    // Asserted, not expected, because the lines below read through the optional.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Name, "Setup.vnd");
    EXPECT_EQ(read->Size, 8u);
    EXPECT_EQ(read->Digest, info.Digest);

    // A name that would lead out of the program's folder, or none, makes no description.
    for (const char* name : {"", ".", "..", "..\\Setup.vnd", "sub/Setup.vnd", "C:Setup.vnd", "\\\\server\\x"}) {
        SCOPED_TRACE(name);
        // Size and digest are valid here, so the name alone causes the refusal.
        const std::string other = InfoOf(name, "the blob").Encode();
        EXPECT_FALSE(TDataFileInfo::Decode(other.data(), other.size()));
    }
    // Only the first byte differs from the description that was just accepted, so the refusal
    // shows that Decode checks how the data begins.
    std::string unmarked = bytes;
    unmarked[0] = 'X';
    EXPECT_FALSE(TDataFileInfo::Decode(unmarked.data(), unmarked.size()));
    // The bytes are the accepted ones and only the length passed is different, so Decode has to go
    // by that length.
    EXPECT_FALSE(TDataFileInfo::Decode(bytes.data(), 48));
}

TEST(DataFileInfo, CheckTellsIntactShortAndChanged)
{
    const std::string content(100000, 'z');
    const TDataFileInfo info = InfoOf("Setup.vnd", content);
    std::string changed = content;
    // The last byte changes while the size stays the same, so only a digest over the whole content
    // can tell.
    changed[99999] = 'y';
    struct Case {
        const char* description;
        std::string bytes;
        TDataFileState state;
    };
    // Fewer bytes than described is Short, whatever they are. One byte too many is Changed,
    // although the first 100000 bytes still match.
    const std::vector<Case> cases = {
        {"intact", content, TDataFileState::Intact},
        {"short", content.substr(0, 99999), TDataFileState::Short},
        {"empty", "", TDataFileState::Short},
        {"longer", content + "z", TDataFileState::Changed},
        {"changed", changed, TDataFileState::Changed},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        TMemoryStream stream(test.bytes);
        // The check has to start at the beginning wherever the stream stands; read from 17, the
        // intact file would seem to have only 99983 bytes.
        stream.SetPosition(17);
        EXPECT_EQ(CheckDataFile(stream, info), test.state);
    }
}
