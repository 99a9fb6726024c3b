// UnInstall.exe, built against the stand-in library (FakeVarnel.cpp) and run from a folder of
// its own, as it lies in an installation folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "PackageFixture.h"
#include "PackageFormat.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {
const std::string Banner =
    "Pakvane Uninstall Program v2\r\n"
    "Made with the Varnel installer kit\r\n"
    "===============================\r\n"
    "\r\n";
const std::string ClosingPrompt = "\r\nPress return to exit";

class UnInstallProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        CopyFileA(BuiltProgram("fakevarnel\\UnInstall.exe").c_str(), ProgramFile().c_str(), FALSE);
        CopyFileA(BuiltProgram("fakevarnel\\Varnel.dll").c_str(), (folder / PackageFormat::LibraryFileName).c_str(), FALSE);
    }
    std::string ProgramFile() const { return folder / "UnInstall.exe"; }
    std::string ScriptFile() const { return folder / PackageFormat::ScriptFileName; }

    ScratchFolder folder;
};
}

TEST_F(UnInstallProgram, RunReportsOutcome)
{
    struct Case {
        const char* Name;
        std::string Script;
        std::string Arguments;
        std::string Output;  // after the banner
    };
    const std::vector<Case> cases = {
        {"success", "message Removing files\r\n", "", "Removing files\r\nSuccess: \r\n"},
        {"failure", "message Working\r\nfail Cannot remove\r\n", "", "Working\r\nUninstall failed: Cannot remove\r\n"},
        {"script next to the program, no folder asked", "arguments\r\nquery X\r\n", "",
         "Script [" + ScriptFile() + "] data null path null\r\nChosen: [X]\r\nSuccess: \r\n"},
        {"command line ignored", "arguments\r\n", "C:\\Elsewhere",
         "Script [" + ScriptFile() + "] data null path null\r\nSuccess: \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteWholeFile(ScriptFile(), c.Script);
        const TProgramRun run =
            RunProgram(Quoted(ProgramFile()) + (c.Arguments.empty() ? "" : " " + c.Arguments), "\r\n");
        EXPECT_EQ(Banner + c.Output + ClosingPrompt, run.Output);
        EXPECT_EQ("", run.ErrorOutput);
        EXPECT_EQ(0u, run.ExitCode);
    }
}

TEST_F(UnInstallProgram, MissingScriptIsReportedAsFailure)
{
    const TProgramRun run = RunProgram(Quoted(ProgramFile()));
    EXPECT_EQ(Banner + "Uninstall failed: Cannot open file " + ScriptFile() + "\r\n" + ClosingPrompt, run.Output);
    EXPECT_EQ(0u, run.ExitCode);
}

TEST_F(UnInstallProgram, OutputErrorEndsProgramWithErrorNumber)
{
    WriteWholeFile(ScriptFile(), "message hello\r\n");
    const TProgramRun run = RunProgramWithBrokenOutput(Quoted(ProgramFile()));
    EXPECT_TRUE(run.ExitCode == ERROR_NO_DATA || run.ExitCode == ERROR_BROKEN_PIPE) << run.ExitCode;
    EXPECT_EQ(0u, run.ErrorOutput.find("I/O error ")) << run.ErrorOutput;
}
