// Program runs through the real library, with the probe program recording the command line
// it received and exiting with the code it was asked for.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "ScriptFixture.h"
#include "TestSupport.h"

namespace {

// Runs scripts whose installation folder is a scratch folder holding copies of the probe.
class ProgramRun : public ScriptFixture {
protected:
    // The folder name holds a blank on purpose, so the program path in an expected command line
    // needs quotes even when the program name itself has none. The member builds on scratch from
    // the base fixture, which is constructed first.
    std::string app = scratch / "App Dir";
    std::string record = scratch / "record.txt";

    void SetUp() override
    {
        CreateDirectoryA(app.c_str(), nullptr);
        CopyProbe("probe.exe");
        // The probe learns where to write its record from this variable, which a started program
        // inherits from the test process. TearDown removes it so that later tests do not see it.
        SetEnvironmentVariableA("PROBE_RECORD", record.c_str());
    }
    void TearDown() override { SetEnvironmentVariableA("PROBE_RECORD", nullptr); }

    // A failed ASSERT leaves only this helper. Called from SetUp, it still keeps the test body
    // from running; called from a test body, the test carries on after the call.
    void CopyProbe(const std::string& name)
    {
        ASSERT_TRUE(CopyBuiltFile("probe.exe", app + "\\" + name));
    }

    // Writes a fresh script around body and deletes the record of any earlier run before starting.
    // That deletion is what lets ProbeRan and ReceivedCommandLine speak for this run alone, even
    // when a test installs several times in a loop.
    VarnelBool Install(const std::string& body)
    {
        WriteScript(Qiv("version=\"205\" name=\"R\" instpathedit=\"1\"", body));
        DeleteFileA(record.c_str());
        return RunInstall(app);
    }

    // Counterpart of Install for the uninstall run. The library call takes no folder here, so the
    // installation folder travels inside the script as instpath.
    VarnelBool Uninstall(const std::string& body)
    {
        WriteScript(Qiv("version=\"205\" id=\"VarnelRunTest\" name=\"R\" instpath=\"" + app + "\"", body));
        DeleteFileA(record.c_str());
        return RunUninstall();
    }

    // The existence of the record is the only evidence used, so the answer is meaningful only
    // after Install or Uninstall, which delete the old one first.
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
    // Each part is quoted on its own and only when it holds a blank: /s and plain stay bare, while
    // the data dir argument gets quotes. The second case shows that a trailing backslash on the
    // path is not doubled and that blanks and tabs around the name are trimmed, but the one inside
    // it stays. An empty cmd still adds its separator, giving two spaces before x. Quotes already
    // in an argument are kept and a second pair is put around them.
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
        // Replaces every %A, since a case may hold two. The search restarts at the beginning each
        // time, so the folder path itself must not contain %A or the loop would not end.
        for (std::string::size_type at; (at = expected.find("%A")) != std::string::npos;)
            expected.replace(at, 2, app);
        ASSERT_EQ(Install(c.element + "\r\n"), VarnelTrue) << lib.ErrorStr();
        // The reported text and the command line the probe really received are checked against the
        // same string, so the message cannot drift from what is executed.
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
    // Only the low byte of the value counts: 256 acts like 0 and runs at install, 257 acts like 1
    // and runs at uninstall. A value of 2 matches neither run, and a missing attribute means
    // install.
    const std::vector<Case> cases = {
        {"", true, false}, {"uninstall=\"0\"", true, false}, {"uninstall=\"1\"", false, true},
        {"uninstall=\"2\"", false, false}, {"uninstall=\"256\"", true, false}, {"uninstall=\"257\"", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uninstall);
        const std::string element = std::string("<run path=\"[Install Path]\" ") + c.uninstall + ">probe.exe</run>\r\n";
        ASSERT_EQ(Install(element), VarnelTrue) << lib.ErrorStr();
        EXPECT_EQ(ProbeRan(), c.atInstall);
        // Two messages come with every install here, and the third is the Executing line of the
        // program that ran.
        EXPECT_EQ(VarnelLibrary::messages.size(), c.atInstall ? 3u : 2u) << "skipped runs report nothing";
        ASSERT_EQ(Uninstall(element), VarnelTrue) << lib.ErrorStr();
        EXPECT_EQ(ProbeRan(), c.atUninstall);
    }
}

TEST_F(ProgramRun, NonZeroExitEndsTheRunAndKeepsTheProgram)
{
    CopyProbe("failing.exe");
    // The probe takes its exit code from the exit=1 argument. The second element is there to show
    // that nothing after the failure is started: it would have left its own command line in the
    // record.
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
    // As with uninstall, 256 has a low byte of 0, so the program ran successfully and yet is kept.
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
    // The Executing line is reported before the start is attempted, so it appears even for a
    // program that does not exist.
    EXPECT_EQ(VarnelLibrary::messages.back(), "Executing: " + command);
    // Searching backwards from position 0 can match only at the start of the message, which makes
    // this a prefix test.
    for (const std::string& message : VarnelLibrary::messages)
        EXPECT_EQ(message.rfind("Cannot undo: ", 0), std::string::npos) << message;
}

// At uninstall a cleanup program that is missing, cannot start, fails or has no full path is a
// warning, and the uninstall goes on to the elements after it.
TEST_F(ProgramRun, AFailingCleanupAtUninstallIsAWarning)
{
    CopyProbe("failing.exe");
    WriteWholeFile(app + "\\after.txt", "after");
    struct Case {
        std::string element;
        std::string warning;  // %A stands for the installation folder
    };
    // The last two cases name a program that exists or might exist, but not by a full path: one
    // has no path attribute, and in the other %SystemRoot% is taken literally instead of being
    // expanded. The warning quotes the name as it was resolved, without quotes around it.
    const std::vector<Case> cases = {
        {"<run uninstall=\"1\" path=\"[Install Path]\">missing.exe</run>", "WARNING: Could not start \"%A\\missing.exe\""},
        {"<run uninstall=\"1\" path=\"[Install Path]\" delete=\"1\">failing.exe<cmd>exit=3</cmd></run>",
         "WARNING: The program ended with exit code 3: \"%A\\failing.exe\" exit=3"},
        {"<run uninstall=\"1\">probe.exe</run>", "WARNING: The program must be a full path: probe.exe"},
        {"<run uninstall=\"1\" path=\"%SystemRoot%\">probe.exe</run>",
         "WARNING: The program must be a full path: %SystemRoot%\\probe.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        std::string warning = c.warning;
        for (std::string::size_type at; (at = warning.find("%A")) != std::string::npos;)
            warning.replace(at, 2, app);
        // The group after the run element is the witness that the uninstall went on. Position and
        // size can be 0 because an uninstall is given no data file to read content from.
        ASSERT_EQ(Uninstall(c.element + "\r\n<group path=\"[Install Path]\" filedeletion=\"1\">" +
                            FileTag(0, 0, "after.txt") + "</group>\r\n"),
                  VarnelTrue)
            << lib.ErrorStr();
        const std::vector<std::string> reported = Reported();
        EXPECT_NE(std::find(reported.begin(), reported.end(), warning), reported.end()) << warning;
        EXPECT_EQ(reported.back(), "Deleting: " + app + "\\after.txt");
        EXPECT_FALSE(FileExists(app + "\\after.txt"));
        // The uninstall has just deleted the file, so the next case needs a new one to prove its
        // own deletion.
        WriteWholeFile(app + "\\after.txt", "after");
    }
    EXPECT_TRUE(FileExists(app + "\\failing.exe")) << "a failed program is not deleted";
}

// Everything that would make the uninstall refuse a group is found before the first element
// runs: the cleanup program has not run and no file is gone when the run stops.
TEST_F(ProgramRun, ARefusedUninstallScriptChangesNothing)
{
    WriteWholeFile(app + "\\listed.txt", "listed");
    const std::string cleanup = "<run uninstall=\"1\" path=\"[Install Path]\">probe.exe</run>\r\n";
    const std::string files =
        "<group path=\"[Install Path]\" filedeletion=\"1\">" + FileTag(0, 0, "listed.txt") + "</group>\r\n";
    struct Case {
        std::string group;
        std::string error;
    };
    const std::string programFiles = WindowsDirectory().substr(0, 3) + "Program Files";
    const std::vector<Case> cases = {
        {"<group path=\"[Program Files]\" dirdeletion=\"2\"></group>",
         "Error in uninstall file: refusing to delete all contents of \"" + programFiles + "\": " + programFiles +
             " is a drive, share or system folder"},
        {"<group path=\"%ProgramData%\\Gizmo\" filedeletion=\"1\"></group>",
         "The group folder must be a full path: %ProgramData%\\Gizmo"},
        {"<group path=\"Gizmo\" dirdeletion=\"1\"></group>", "The group folder must be a full path: Gizmo"},
        {"<group path=\"[Temp]\\Gizmo\" dirdeletion=\"1\"></group>", "\"[Temp]\" is not a valid macro"},
        {"<group path=\"[Install Path]\" filedeletion=\"1\"><dir>x</dir></group>",
         "Unsupported subtag <dir> found in <group>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // The refused group stands last, behind a runnable program and a valid file group. If
        // groups were checked only when reached, the probe would have run and listed.txt would be
        // gone by then.
        EXPECT_EQ(Uninstall(cleanup + files + c.group + "\r\n"), VarnelFalse);
        EXPECT_EQ(lib.ErrorStr(), c.error);
        EXPECT_TRUE(Reported().empty());
        EXPECT_FALSE(ProbeRan());
        EXPECT_TRUE(FileExists(app + "\\listed.txt"));
        EXPECT_TRUE(FileExists(script)) << "the uninstall can be run again";
    }
}

TEST_F(ProgramRun, BadMacroFailsBeforeAnythingStarts)
{
    // The bad macro sits in an argument while the program itself is valid, so the whole command
    // line has to be resolved before the start.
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
    // The warning shows the command line as collected up to the unknown subtag: /a is in it, /b is
    // not. The install as a whole still succeeds.
    EXPECT_EQ(VarnelLibrary::messages.back(), "WARNING: Can't execute\r\n\"" + app + "\\probe.exe\" /a");
}
