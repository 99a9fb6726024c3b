// Program runs through the real library, with the probe program recording the command line
// it received and exiting with the code it was asked for.
#include <gtest/gtest.h>

#include <windows.h>

#include "ScriptFixture.h"
#include "TestSupport.h"

namespace {

// Runs scripts whose installation folder is a scratch folder holding copies of the probe.
class ProgramRun : public ScriptFixture {
protected:
    std::string app = scratch / "App Dir";
    std::string record = scratch / "record.txt";

    void SetUp() override
    {
        CreateDirectoryA(app.c_str(), nullptr);
        CopyProbe("probe.exe");
        SetEnvironmentVariableA("PROBE_RECORD", record.c_str());
    }
    void TearDown() override { SetEnvironmentVariableA("PROBE_RECORD", nullptr); }

    void CopyProbe(const std::string& name)
    {
        ASSERT_TRUE(CopyBuiltFile("probe.exe", app + "\\" + name));
    }

    VarnelBool Install(const std::string& body)
    {
        WriteScript(Qiv("version=\"205\" name=\"R\" instpathedit=\"1\"", body));
        DeleteFileA(record.c_str());
        return RunInstall(app);
    }

    VarnelBool Uninstall(const std::string& body)
    {
        WriteScript(Qiv("version=\"205\" id=\"VarnelRunTest\" name=\"R\" instpath=\"" + app + "\"", body));
        DeleteFileA(record.c_str());
        return RunUninstall();
    }

    bool ProbeRan() const { return FileExists(record); }
    std::string ReceivedCommandLine() const { return ReadWholeFile(record); }
};

}  // namespace

TEST_F(ProgramRun, BuildsTheCommandLineWithQuotesWhereBlanksAre)
{
    CopyProbe("probe copy.exe");
    struct Case {
        std::string element;
        std::string commandLine;  // %A stands for the installation folder
    };
    const std::vector<Case> cases = {
        {"<run path=\"[Install Path]\">probe.exe</run>", "\"%A\\probe.exe\""},
        {"<run path=\"[Install Path]\\\"> \t probe copy.exe \t </run>", "\"%A\\probe copy.exe\""},
        {"<run path=\"[Install Path]\">probe.exe\r\n<cmd>/s</cmd>\r\n<cmd>[Install Path]\\data dir</cmd>\r\n"
         "<cmd>plain</cmd>\r\n</run>",
         "\"%A\\probe.exe\" /s \"%A\\data dir\" plain"},
        {"<run path=\"[Install Path]\">probe.exe\r\n<cmd></cmd>\r\n<cmd>x</cmd>\r\n</run>", "\"%A\\probe.exe\"  x"},
        {"<run path=\"[Install Path]\">probe.exe\r\n<cmd>\"quoted already\"</cmd>\r\n</run>",
         "\"%A\\probe.exe\" \"\"quoted already\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        std::string expected = c.commandLine;
        for (std::string::size_type at; (at = expected.find("%A")) != std::string::npos;)
            expected.replace(at, 2, app);
        ASSERT_EQ(Install(c.element + "\r\n"), VarnelTrue) << lib.ErrorStr();
        EXPECT_EQ(VarnelLibrary::messages.back(), "Executing: " + expected);
        EXPECT_EQ(ReceivedCommandLine(), expected);
    }
}

TEST_F(ProgramRun, RunsInTheRunItsUninstallValueSelects)
{
    struct Case {
        const char* uninstall;
        bool atInstall;
        bool atUninstall;
    };
    const std::vector<Case> cases = {
        {"", true, false}, {"uninstall=\"0\"", true, false}, {"uninstall=\"1\"", false, true},
        {"uninstall=\"2\"", false, false}, {"uninstall=\"256\"", true, false}, {"uninstall=\"257\"", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uninstall);
        const std::string element = std::string("<run path=\"[Install Path]\" ") + c.uninstall + ">probe.exe</run>\r\n";
        ASSERT_EQ(Install(element), VarnelTrue) << lib.ErrorStr();
        EXPECT_EQ(ProbeRan(), c.atInstall);
        EXPECT_EQ(VarnelLibrary::messages.size(), c.atInstall ? 3u : 2u) << "skipped runs report nothing";
        ASSERT_EQ(Uninstall(element), VarnelTrue) << lib.ErrorStr();
        EXPECT_EQ(ProbeRan(), c.atUninstall);
    }
}

TEST_F(ProgramRun, NonZeroExitEndsTheRunAndKeepsTheProgram)
{
    CopyProbe("failing.exe");
    EXPECT_EQ(Install("<run path=\"[Install Path]\" delete=\"1\">failing.exe\r\n<cmd>exit=1</cmd>\r\n</run>\r\n"
                      "<run path=\"[Install Path]\">probe.exe</run>\r\n"),
              VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), "Execution failed");
    const std::string command = "\"" + app + "\\failing.exe\" exit=1";
    // A failed run is rolled back, but what a program did cannot be undone, and the report says so.
    EXPECT_EQ(std::vector<std::string>(VarnelLibrary::messages.end() - 2, VarnelLibrary::messages.end()),
              (std::vector<std::string>{"Executing: " + command, "Cannot undo: " + command}));
    EXPECT_TRUE(FileExists(app + "\\failing.exe")) << "a failed program is not deleted";
    EXPECT_EQ(ReceivedCommandLine(), "\"" + app + "\\failing.exe\" exit=1") << "the second run never started";
}

TEST_F(ProgramRun, DeletesTheProgramAfterSuccessOnly)
{
    CopyProbe("once.exe");
    ASSERT_EQ(Install("<run path=\"[Install Path]\" delete=\"1\">once.exe</run>\r\n"), VarnelTrue) << lib.ErrorStr();
    EXPECT_TRUE(ProbeRan());
    EXPECT_FALSE(FileExists(app + "\\once.exe"));
    ASSERT_EQ(Install("<run path=\"[Install Path]\" delete=\"256\">probe.exe</run>\r\n"), VarnelTrue);
    EXPECT_TRUE(FileExists(app + "\\probe.exe"));
}

TEST_F(ProgramRun, ProgramThatCannotStartFails)
{
    EXPECT_EQ(Install("<run path=\"[Install Path]\">no such program.exe</run>\r\n"), VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), "Execution failed");
    const std::string command = "\"" + app + "\\no such program.exe\"";
    // Nothing ran, so the rollback has nothing to own up to.
    ASSERT_FALSE(VarnelLibrary::messages.empty());
    EXPECT_EQ(VarnelLibrary::messages.back(), "Executing: " + command);
    for (const std::string& message : VarnelLibrary::messages)
        EXPECT_EQ(message.rfind("Cannot undo: ", 0), std::string::npos) << message;
}

TEST_F(ProgramRun, BadMacroFailsBeforeAnythingStarts)
{
    EXPECT_EQ(Install("<run path=\"[Install Path]\">probe.exe\r\n<cmd>[Temp]\\x</cmd>\r\n</run>\r\n"), VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), "\"[Temp]\" is not a valid macro");
    EXPECT_FALSE(ProbeRan());
}

TEST_F(ProgramRun, UnknownSubtagWarnsAndGivesUpTheProgram)
{
    ASSERT_EQ(Install("<run path=\"[Install Path]\">probe.exe\r\n<cmd>/a</cmd>\r\n<arg>/format c:</arg>\r\n"
                      "<cmd>/b</cmd>\r\n</run>\r\n"),
              VarnelTrue)
        << lib.ErrorStr();
    EXPECT_FALSE(ProbeRan()) << "a command line the script may not have meant is never run";
    EXPECT_EQ(VarnelLibrary::messages.back(), "WARNING: Can't execute\r\n\"" + app + "\\probe.exe\" /a");
}
