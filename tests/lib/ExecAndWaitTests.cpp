/*
 * Starts a probe program through ExecAndWait and checks what comes back: its exit code, ExecFailed
 * when no program could be started, and the files it leaves on disk. The probe is steered by its
 * command line and by inherited environment variables, so its effects are read after the call has
 * returned.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeldFile.h"
#include "TestSupport.h"
#include "UFileProcs.h"

namespace {
// Sets an environment variable for the length of a test; the started programs inherit it.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* name, const std::string& value) : name_(name)
    {
        SetEnvironmentVariableA(name, value.c_str());
    }
    // Null removes the variable and does not bring back an earlier value, so the class suits names
    // that were unset before the test.
    ~TEnvironmentVariable() { SetEnvironmentVariableA(name_, nullptr); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
};

std::string QuotedProbe() { return "\"" + ProbePath() + "\""; }
}

TEST(ExecAndWait, ReturnsTheProgramsExitCode)
{
    struct Case { std::string arguments; uint32_t exitCode; };
    // 256 would read as 0 if the code were cut to a byte, and 0xC0000005 has the top bit set, so
    // all 32 bits must come through.
    const std::vector<Case> cases = {
        {"", 0}, {"exit=0", 0}, {"exit=1", 1}, {"exit=3", 3}, {"exit=255", 255}, {"exit=256", 256},
        {"exit=0x7FFFFFFF", 0x7FFFFFFF}, {"exit=0xC0000005", 0xC0000005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(c.exitCode, ExecAndWait(QuotedProbe() + " " + c.arguments, "", SW_SHOWNORMAL));
    }
}

TEST(ExecAndWait, ProgramThatCannotBeStartedGivesTheFailureCode)
{
    ScratchFolder scratch;
    WriteWholeFile(scratch / "notaprogram.exe", "this is text");
    const std::vector<std::string> commands = {
        "", "   ", scratch / "missing.exe", "\"" + scratch.Path() + "\\missing program.exe\" exit=0",
        scratch / "notaprogram.exe",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE("'" + command + "'");
        EXPECT_EQ(ExecFailed, ExecAndWait(command, "", SW_SHOWNORMAL));
    }
}

TEST(ExecAndWait, ReturnsOnlyAfterTheProgramHasEnded)
{
    ScratchFolder scratch;
    const std::string record = scratch / "record.txt";
    TEnvironmentVariable recordTo("PROBE_RECORD", record);
    TEnvironmentVariable exitWith("PROBE_EXIT", "7");
    // The inner quotes and the double space before four would not survive splitting and rejoining
    // the command line.
    const std::string command = QuotedProbe() + " one \"two three\"  four";
    EXPECT_EQ(7u, ExecAndWait(command, "", SW_HIDE));
    // The probe writes the record as the last thing before it exits.
    ASSERT_TRUE(FileExists(record));
    EXPECT_EQ(command, ReadWholeFile(record)) << "the command line reaches the program unchanged";
}

TEST(ExecAndWait, RunsInTheGivenFolderOrTheCallers)
{
    ScratchFolder scratch;
    CreateDirectoryA((scratch / "work").c_str(), nullptr);
    char callers[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, callers);
    struct Case { std::string folder, expected; };
    // An empty folder name means that the program starts in this process's current folder.
    const std::vector<Case> cases = {{scratch / "work", scratch / "work"}, {"", callers}};
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.folder + "'");
        const std::string record = scratch / "cwd.txt";
        EXPECT_EQ(0u, ExecAndWait(QuotedProbe() + " \"cwd=" + record + "\"", c.folder, SW_SHOWNORMAL));
        EXPECT_EQ(c.expected, ReadWholeFile(record));
    }
    EXPECT_EQ(ExecFailed, ExecAndWait(QuotedProbe(), scratch / "missing", SW_SHOWNORMAL))
        << "a current folder that does not exist stops the start";
}

TEST(ExecAndWait, PassesStandardHandles)
{
    ScratchFolder scratch;
    // TRUE makes the handle inheritable; otherwise its value would mean nothing in the started
    // program.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const std::string outputFile = scratch / "out.txt";
    UniqueFile output(CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, output.get());
    // Asked to hold a missing file, the probe answers "failed" on its standard output and ends
    // at once, since its standard input is none.
    const uint32_t result =
        ExecAndWait(QuotedProbe() + " \"hold=" + scratch.Path() + "\\missing\" exit=4", "", SW_SHOWNORMAL,
                    nullptr, output.get(), nullptr);
    // Closed before reading: an open write handle turns away a reader that does not share writing.
    output.reset();
    EXPECT_EQ(4u, result);
    EXPECT_EQ("failed\r\n", ReadWholeFile(outputFile));
}
