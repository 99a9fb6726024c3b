// One inflating reader taken from member to member, as the engine does: each member must read
// as a fresh reader would read it, whatever the previous member left behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "MemoryStream.h"
#include "UInflateReader.h"

namespace {

struct TMember {
    std::string Content;
    int64_t Pos = 0;
    std::string Stream;  // the zlib stream as it lies in the blob
};

std::string Deflated(const std::string& content)
{
    std::vector<Bytef> out(compressBound(uLong(content.size())));
    uLongf length = uLongf(out.size());
    EXPECT_EQ(compress2(out.data(), &length, reinterpret_cast<const Bytef*>(content.data()), uLong(content.size()), 9),
              Z_OK);
    return std::string(out.begin(), out.begin() + std::ptrdiff_t(length));
}

std::string Varied(size_t size, unsigned seed)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = char((i * 2654435761u + seed) >> 13);
    return text;
}

// Members back to back: the reader's look-ahead for one member reaches into the next ones.
std::string BlobOf(std::vector<TMember>& members)
{
    std::string blob;
    for (TMember& member : members) {
        member.Stream = Deflated(member.Content);
        member.Pos = int64_t(blob.size());
        blob += member.Stream;
    }
    return blob;
}

std::string ReadWith(TInflateReader& reader, size_t size)
{
    std::string content(size, '\0');
    if (size > 0 && reader.Read(&content[0], int32_t(size)) != int32_t(size)) return "short";
    return content;
}

}  // namespace

TEST(InflateReaderRestart, EachMemberReadsAsWithAFreshReader)
{
    std::vector<TMember> members = {
        {"", 0, ""},
        {"tiny", 0, ""},
        {Varied(3000, 1), 0, ""},
        {std::string(200000, 'a') + Varied(70000, 2), 0, ""},  // more than one input block
        {Varied(17, 3), 0, ""},
    };
    TMemoryStream blob(BlobOf(members));
    // Forward, backward, a member twice in a row, and a member read only in part.
    const int order[] = {0, 1, 2, 3, 4, 3, 1, 1, 2, 0};
    std::unique_ptr<TInflateReader> reader;
    for (int index : order) {
        const TMember& member = members[size_t(index)];
        SCOPED_TRACE("member " + std::to_string(index));
        blob.SetPosition(member.Pos);
        if (reader)
            reader->Restart();
        else
            reader = std::make_unique<TInflateReader>(blob);
        EXPECT_FALSE(reader->Finished());
        EXPECT_EQ(ReadWith(*reader, member.Content.size()), member.Content);
        if (!member.Content.empty()) {
            EXPECT_TRUE(reader->Finished());
        }
    }
    blob.SetPosition(members[3].Pos);
    reader->Restart();
    EXPECT_EQ(ReadWith(*reader, 1000), members[3].Content.substr(0, 1000));
    blob.SetPosition(members[2].Pos);
    reader->Restart();
    EXPECT_EQ(ReadWith(*reader, members[2].Content.size()), members[2].Content);
}

// A damaged member fails as before, and the reader still serves the next member.
TEST(InflateReaderRestart, DamageDoesNotCarryOver)
{
    std::vector<TMember> members = {{Varied(5000, 4), 0, ""}, {Varied(5000, 5), 0, ""}};
    std::string bytes = BlobOf(members);
    bytes[size_t(members[0].Pos) + members[0].Stream.size() - 1] ^= 0x01;  // the checksum's last byte
    TMemoryStream blob(bytes);
    TInflateReader reader(blob);
    EXPECT_THROW(ReadWith(reader, members[0].Content.size()), EInflateError);
    blob.SetPosition(members[1].Pos);
    reader.Restart();
    EXPECT_EQ(ReadWith(reader, members[1].Content.size()), members[1].Content);
}
