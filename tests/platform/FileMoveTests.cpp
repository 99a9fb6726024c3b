// Files created through a stream, under a new name or over an existing file, and moved into place
// through the same handle.
#include <gtest/gtest.h>

#include <string>

#include "FileStream.h"
#include "FileSystem.h"
#include "TestSupport.h"

namespace {

enum class TTargetBefore { Absent, File, Folder, MissingFolder };

struct TMoveCase {
    const char* Name;
    TTargetBefore Before;
    bool Replace;
    TMoveOutcome Expected;
};

const TMoveCase MoveCases[] = {
    {"new name", TTargetBefore::Absent, false, TMoveOutcome::Moved},
    {"new name, replacing allowed", TTargetBefore::Absent, true, TMoveOutcome::Moved},
    {"existing file kept", TTargetBefore::File, false, TMoveOutcome::TargetExists},
    {"existing file replaced", TTargetBefore::File, true, TMoveOutcome::Moved},
    {"folder of the name", TTargetBefore::Folder, false, TMoveOutcome::TargetExists},
    {"folder that does not exist", TTargetBefore::MissingFolder, false, TMoveOutcome::Failed},
};

std::string PrepareTarget(const std::string& folder, TTargetBefore before)
{
    const std::string target = folder + "\\target.txt";
    if (before == TTargetBefore::File) WriteWholeFile(target, "old version");
    if (before == TTargetBefore::Folder) MakeFolder(target);
    return before == TTargetBefore::MissingFolder ? folder + "\\missing\\target.txt" : target;
}

}  // namespace

TEST(FileStreamMove, OutcomeByWhatHoldsTheName)
{
    for (const TMoveCase& test : MoveCases) {
        SCOPED_TRACE(test.Name);
        ScratchFolder scratch;
        const std::string source = scratch / "new.tmp";
        const std::string target = PrepareTarget(scratch.Path(), test.Before);
        {
            TFileStream stream(source, TFileStream::Mode::Create);
            stream.WriteBuffer("new version", 11);
            EXPECT_EQ(stream.MoveTo(target, test.Replace), test.Expected);
            // The handle stays usable under whichever name the file has now.
            stream.WriteBuffer("!", 1);
        }
        if (test.Expected == TMoveOutcome::Moved) {
            EXPECT_FALSE(FileExists(source));
            EXPECT_EQ(ReadWholeFile(target), "new version!");
        } else {
            EXPECT_EQ(ReadWholeFile(source), "new version!");
            if (test.Before == TTargetBefore::File) {
                EXPECT_EQ(ReadWholeFile(target), "old version");
            }
            if (test.Before == TTargetBefore::Folder) {
                EXPECT_TRUE(DirectoryExists(target));
            }
        }
    }
}

// The name is resolved as the path functions resolve it, forward slashes and ".." included, and a
// name outside ASCII arrives in the same code page as the other file calls use.
TEST(FileStreamMove, TakesPathsInEveryFormTheSystemResolves)
{
    ScratchFolder scratch;
    MakeFolder(scratch / "sub");
    const std::string targets[] = {
        scratch / "sub/../forward.txt",
        scratch / "sub\\caf\xe9.txt",
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        {
            TFileStream stream(scratch / "new.tmp", TFileStream::Mode::Create);
            stream.WriteBuffer("data", 4);
            EXPECT_EQ(stream.MoveTo(target, false), TMoveOutcome::Moved);
        }
        EXPECT_EQ(ReadWholeFile(target), "data");
    }
}

// A name that is taken is replaced whole: nothing of the longer file that was there survives.
TEST(FileStreamCreate, ReplacesAnExistingFileWhole)
{
    ScratchFolder scratch;
    const std::string path = scratch / "data.bin";
    WriteWholeFile(path, "a longer file that was there before");
    {
        TFileStream stream(path, TFileStream::Mode::Create);
        stream.WriteBuffer("short", 5);
    }
    EXPECT_EQ(ReadWholeFile(path), "short");
}
