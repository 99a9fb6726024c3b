// The install's write path through the real library: members of every size around the copy
// block read one after another with one reader, and files written more than once in a run, each
// new version moved into place through the handle it was written through.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "TestSupport.h"
#include "VarnelLibrary.h"

namespace {

constexpr size_t CopyBlock = 256 * 1024;  // the engine's copy block

// A member's element with its compression said outright.
std::string MemberTag(int32_t pos, size_t size, const std::string& name, bool compressed)
{
    return FileTag(pos, size, name, compressed ? "compressed=\"1\"" : "compressed=\"0\"");
}

std::string Varied(size_t size, unsigned seed)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = char(((i / 7) * 2654435761u + seed) >> 11);
    return text;
}

class WritePath : public ScriptFixture {
protected:
    std::string app = scratch / "App";

    VarnelBool Install(const std::string& body, const std::string& blob)
    {
        WriteScript(Qiv("version=\"205\" name=\"W\" instpathedit=\"1\"", body), blob);
        return RunInstall(app);
    }

    // The folder's entries in upper case, sorted: which spelling a replaced file keeps is the
    // file system's affair.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names = FolderEntries(app);
        for (std::string& name : names)
            for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

// Each compressed member lies between stored ones, so the reader's look-ahead for one member
// takes in the next; the script names them last to first, so each extraction goes back.
TEST_F(WritePath, MembersAroundTheCopyBlockSize)
{
    const size_t sizes[] = {0, 1, CopyBlock - 1, CopyBlock, CopyBlock + 1, 3 * CopyBlock + 5};
    struct TPlaced {
        std::string Name;
        std::string Content;
        int32_t Pos;
        bool Compressed;
    };
    std::vector<TPlaced> members;
    BlobBuilder blob;
    unsigned seed = 1;
    for (size_t size : sizes)
        for (bool compressed : {true, false}) {
            const std::string content = Varied(size, seed++);
            const int32_t pos = compressed ? blob.AddCompressed(content) : blob.AddStored(content);
            members.push_back({(compressed ? "Z" : "S") + std::to_string(size) + ".BIN", content, pos, compressed});
        }
    std::string body = "<group path=\"[Install Path]\">\r\n";
    for (auto member = members.rbegin(); member != members.rend(); ++member)
        body += MemberTag(member->Pos, member->Content.size(), member->Name, member->Compressed);
    body += "</group>\r\n";

    ASSERT_EQ(Install(body, blob.Bytes()), VarnelTrue) << lib.ErrorStr();
    std::vector<std::string> expected;
    for (const TPlaced& member : members) {
        SCOPED_TRACE(member.Name);
        EXPECT_TRUE(ReadWholeFile(app + "\\" + member.Name) == member.Content);
        expected.push_back(member.Name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);  // no temporary file left beside them
}

// A name written twice in one run, the second time spelled in other case: the run's own first
// version is simply replaced, while a file that was there before the run is kept aside until
// the run ends, and comes back when the run fails.
TEST_F(WritePath, FilesWrittenTwiceInOneRun)
{
    BlobBuilder blob;
    const int32_t first = blob.AddCompressed("first version");
    const int32_t second = blob.AddStored("second version");
    const std::string twice = "<group path=\"[Install Path]\">\r\n" + MemberTag(first, 13, "new.txt", true) +
                              MemberTag(first, 13, "old.txt", true) + "</group>\r\n" +
                              "<group path=\"[Install Path]\">\r\n" + MemberTag(second, 14, "NEW.TXT", false) +
                              MemberTag(second, 14, "OLD.txt", false) + "</group>\r\n";
    struct TCase {
        const char* Label;
        std::string Tail;  // what follows the groups in the script
        bool Succeeds;
        std::string Error;
    };
    const TCase cases[] = {
        {"the run succeeds", "", true, ""},
        {"the run fails afterwards", "<group path=\"[Install Path]\"><nofile></nofile></group>\r\n", false,
         "Unsupported subtag <nofile> found in <group>"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Label);
        RemoveTree(app);
        CreateDirectoryA(app.c_str(), nullptr);
        WriteWholeFile(app + "\\old.txt", "before the run");

        EXPECT_EQ(Install(twice + test.Tail, blob.Bytes()), test.Succeeds ? VarnelTrue : VarnelFalse);
        EXPECT_EQ(lib.ErrorStr(), test.Error);
        if (test.Succeeds) {
            EXPECT_EQ(ReadWholeFile(app + "\\new.txt"), "second version");
            EXPECT_EQ(ReadWholeFile(app + "\\old.txt"), "second version");
            EXPECT_EQ(Entries(), (std::vector<std::string>{"NEW.TXT", "OLD.TXT"}));
        } else {
            EXPECT_EQ(ReadWholeFile(app + "\\old.txt"), "before the run");
            EXPECT_EQ(Entries(), std::vector<std::string>{"OLD.TXT"});
        }
    }
}
