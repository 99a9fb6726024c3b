// UnInstall.exe with the stand-in library (FakeVarnel.cpp) beside it, run from a folder of its
// own, as it lies in an installation folder. It hands its work to a copy of itself in a
// private folder under the test's own temporary folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PackageFixture.h"
#include "PackageFormat.h"
#include "ProgramRun.h"
#include "TemporaryFolder.h"
#include "TestSupport.h"

namespace {
const std::string Banner =
    "Pakvane Uninstall Program v2\r\n"
    "Made with the Varnel installer kit\r\n"
    "===============================\r\n"
    "\r\n";
// No line end follows the prompt, so comparing the whole output also proves that nothing is
// printed after it.
const std::string ClosingPrompt = "\r\nPress return to exit";

using Names = std::vector<std::string>;

class UnInstallProgram : public ::testing::Test {
protected:
    // The looping tests also call this before each case, because a successful run has removed the
    // program, its library and perhaps the folder. An existing folder makes CreateDirectoryA fail
    // harmlessly, and FALSE lets CopyFileA overwrite what an earlier case left. UnInstall.xml is
    // not touched here; tests write it themselves.
    void SetUp() override
    {
        CreateDirectoryA(AppFolder().c_str(), nullptr);
        CopyFileA(BuiltProgram("UnInstall.exe").c_str(), ProgramFile().c_str(), FALSE);
        CopyFileA(BuiltProgram("fakevarnel\\Varnel.dll").c_str(), (AppFolder() + "\\Varnel.dll").c_str(), FALSE);
    }
    std::string AppFolder() const { return folder / "My App"; }
    std::string ProgramFile() const { return AppFolder() + "\\UnInstall.exe"; }
    std::string ScriptFile() const { return AppFolder() + "\\UnInstall.xml"; }
    std::string TemporaryFolder() const { return folder / "tmp"; }

    TProgramRun RunUninstaller(const std::string& arguments = "")
    {
        // The folder name "My App" contains a space, so the program path must be quoted. The line
        // end given as input answers the closing prompt.
        return RunProgram(Quoted(ProgramFile()) + (arguments.empty() ? "" : " " + arguments), "\r\n");
    }

    // The copy's private folder keeps the copy and its library, and after a success the original's
    // program and library moved there, until the next restart, which is asked for; nothing else
    // is left in the temporary folder.
    void ExpectCopyLeftForRestart(bool originalMoved = false)
    {
        const Names folders = FolderEntries(TemporaryFolder());
        // Guards folders[0] below. A failed ASSERT leaves only this helper, not the calling test,
        // so the cleanup at the end is then skipped and later cases of a loop may fail too.
        ASSERT_EQ(1u, folders.size());
        const std::string copyFolder = TemporaryFolder() + "\\" + folders[0];
        // Must come before the folder is listed: the copy can outlive the program that was
        // started, and its files are settled only once it has ended.
        EXPECT_TRUE(AwaitRemovalAtRestart(copyFolder)) << "the copy did not end";
        // Vectors compare in order, so both lists keep their names sorted the way FolderEntries
        // returns them.
        const Names copy = {"Owner.lock", "UnInstall.exe", "Varnel.dll"};
        const Names both = {"Original UnInstall.exe", "Original Varnel.dll", "Owner.lock", "UnInstall.exe", "Varnel.dll"};
        EXPECT_EQ(originalMoved ? both : copy, FolderEntries(copyFolder));
        const Names pending = PendingRemovalsAtRestart();
        for (const std::string& name : FolderEntries(copyFolder))
            EXPECT_NE(pending.end(), std::find(pending.begin(), pending.end(), copyFolder + "\\" + name)) << name;
        // Leaves no removal requests behind for files that are about to go, and lets the next case
        // of a loop again find exactly one folder.
        ForgetRemovalAtRestart(copyFolder);
        RemoveTree(copyFolder);
    }

    ScratchFolder folder;
    // Declared after folder because its initializer uses it; members are destroyed in reverse, so
    // the override ends before the scratch folder goes.
    TTemporaryFolderOverride temporary{folder / "tmp"};
};
}

TEST_F(UnInstallProgram, RunReportsOutcomeAndRemovesTheUninstallerAfterSuccess)
{
    struct Case {
        const char* Name;
        std::string Script;
        std::string Arguments;
        std::string Output;  // after the banner
        DWORD ExitCode;
        Names Left;          // in the installation folder; none: the folder is gone
    };
    const Names everything = {"UnInstall.exe", "UnInstall.xml", "Varnel.dll"};
    const std::vector<Case> cases = {
        {"success", "message Removing files\r\nremove-script\r\n", "", "Removing files\r\nSuccess: \r\n", 0, {}},
        {"success with the script kept", "message Removing files\r\n", "", "Removing files\r\nSuccess: \r\n", 0,
         {"UnInstall.xml"}},
        {"success that a restart finishes removes the uninstaller too", "result 3010\r\nremove-script\r\n", "",
         "Success: \r\nRestart Windows to finish: files in use are removed at the next restart\r\n", 3010, {}},
        {"failure keeps everything", "message Working\r\nfail Cannot remove\r\n", "",
         "Working\r\nUninstall failed: Cannot remove\r\n", 1, everything},
        {"script of the installation folder, no folder asked", "arguments\r\nquery X\r\nremove-script\r\n", "",
         "Script [" + ScriptFile() + "] data null path null\r\nChosen: [X]\r\nSuccess: \r\n", 0, {}},
        {"words on the command line are ignored", "arguments\r\nremove-script\r\n", "C:\\Elsewhere",
         "Script [" + ScriptFile() + "] data null path null\r\nSuccess: \r\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        WriteWholeFile(ScriptFile(), c.Script);
        const TProgramRun run = RunUninstaller(c.Arguments);
        EXPECT_EQ(Banner + c.Output + ClosingPrompt, run.Output);
        EXPECT_EQ("", run.ErrorOutput);
        EXPECT_EQ(c.ExitCode, run.ExitCode);
        // Checked the moment the program has ended: the uninstall is finished by then.
        EXPECT_EQ(!c.Left.empty(), DirectoryExists(AppFolder()));
        // When Left is empty, this relies on FolderEntries giving an empty list for a folder that
        // no longer exists.
        EXPECT_EQ(c.Left, FolderEntries(AppFolder()));
        ExpectCopyLeftForRestart(c.Left != everything);  // after a success the original is moved
    }
}

// The folder is removed only when empty, so a foreign file must survive with its content and still
// not turn the success into a failure.
TEST_F(UnInstallProgram, UsersOwnFileKeepsOnlyItselfAndTheFolder)
{
    WriteWholeFile(AppFolder() + "\\notes.txt", "mine");
    WriteWholeFile(ScriptFile(), "remove-script\r\n");
    const TProgramRun run = RunUninstaller();
    EXPECT_EQ(Banner + "Success: \r\n" + ClosingPrompt, run.Output);
    EXPECT_EQ(0u, run.ExitCode);
    EXPECT_EQ(Names{"notes.txt"}, FolderEntries(AppFolder()));
    EXPECT_EQ("mine", ReadWholeFile(AppFolder() + "\\notes.txt"));
    ExpectCopyLeftForRestart(true);
}

// The library is bound and reports the failure itself, hence exit code 1 and not the 2 of a
// library that cannot be bound.
TEST_F(UnInstallProgram, MissingScriptIsReportedAsFailure)
{
    const TProgramRun run = RunUninstaller();
    EXPECT_EQ(Banner + "Uninstall failed: Cannot open file " + ScriptFile() + "\r\n" + ClosingPrompt, run.Output);
    EXPECT_EQ(1u, run.ExitCode);
    EXPECT_EQ((Names{"UnInstall.exe", "Varnel.dll"}), FolderEntries(AppFolder()));
    ExpectCopyLeftForRestart();
}

TEST_F(UnInstallProgram, LibraryThatCannotBeBoundIsFatalAndRemovesNothing)
{
    struct Case {
        const char* Name;
        // Holds the file's bytes, not a path; std::string keeps the zero bytes of a real DLL.
        std::string Library;  // the file Varnel.dll; none when empty
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"no library", "", "Can't load installation DLL"},
        {"a file that is no library", "MZ but no library at all", "Can't load installation DLL"},
        {"a library without the uninstall's exports", ReadWholeFile(BuiltProgram("PartialVarnel.dll")),
         "Can't call into installation DLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        const std::string library = AppFolder() + "\\Varnel.dll";
        DeleteFileA(library.c_str());
        if (!c.Library.empty()) WriteWholeFile(library, c.Library);
        WriteWholeFile(ScriptFile(), "remove-script\r\n");
        const TProgramRun run = RunUninstaller();
        EXPECT_EQ(Banner + "UNINSTALL FAILED: " + c.Message + "\r\n" + ClosingPrompt, run.Output);
        EXPECT_EQ(2u, run.ExitCode);
        const Names kept = c.Library.empty() ? Names{"UnInstall.exe", "UnInstall.xml"}
                                             : Names{"UnInstall.exe", "UnInstall.xml", "Varnel.dll"};
        EXPECT_EQ(kept, FolderEntries(AppFolder()));
        // Without a library there is nothing to copy: the program ran in place.
        if (c.Library.empty())
            EXPECT_EQ(Names{}, FolderEntries(TemporaryFolder()));
        else
            ExpectCopyLeftForRestart();
    }
}

// The prompt is still printed, but the program must end although nobody answers it.
TEST_F(UnInstallProgram, ClosingPromptDoesNotWaitForInputThatIsNoConsole)
{
    WriteWholeFile(ScriptFile(), "message unattended\r\nremove-script\r\n");
    const TProgramRun run = RunProgramWithOpenInput(Quoted(ProgramFile()));
    EXPECT_EQ(Banner + "unattended\r\nSuccess: \r\n" + ClosingPrompt, run.Output);
    EXPECT_EQ(0u, run.ExitCode);
    EXPECT_FALSE(DirectoryExists(AppFolder()));
    ExpectCopyLeftForRestart(true);
}

TEST_F(UnInstallProgram, CopyStoppedBeforeItReportedIsAFailureWhateverItsExitCode)
{
    const Names everything = {"UnInstall.exe", "UnInstall.xml", "Varnel.dll"};
    for (const char* exitCode : {"0", "1", "3"}) {
        SCOPED_TRACE(exitCode);
        SetUp();
        // "end" stops the process before "remove-script" is reached, so the script stays. Exit
        // code 0 is the telling case: taken at its word it would pass for a success, yet the
        // program must end with 2.
        WriteWholeFile(ScriptFile(), "message Removing files\r\nend " + std::string(exitCode) + "\r\nremove-script\r\n");
        const TProgramRun run = RunUninstaller();
        EXPECT_EQ(Banner + "Removing files\r\nUninstall failed: The uninstall ended without reporting its outcome\r\n" +
                      ClosingPrompt,
                  run.Output);
        EXPECT_EQ(2u, run.ExitCode);
        EXPECT_EQ(everything, FolderEntries(AppFolder()));
        // The copy has ended, so the original removed its folder.
        EXPECT_EQ(Names{}, FolderEntries(TemporaryFolder()));
    }
}

TEST_F(UnInstallProgram, WithoutAPrivateFolderTheUninstallRunsInPlace)
{
    WriteWholeFile(ScriptFile(), "arguments\r\nremove-script\r\n");
    const std::string missing = folder / "missing";
    TTemporaryFolderOverride nowhere(missing);
    // Removed after the override is set, so that the temporary path names a folder that does not
    // exist while the program runs.
    RemoveDirectoryA(missing.c_str());
    const TProgramRun run = RunUninstaller();
    EXPECT_EQ(Banner + "Script [" + ScriptFile() + "] data null path null\r\nSuccess: \r\n" + ClosingPrompt, run.Output);
    EXPECT_EQ(0u, run.ExitCode);
    // The running program and its library cannot go.
    EXPECT_EQ((Names{"UnInstall.exe", "Varnel.dll"}), FolderEntries(AppFolder()));
}

TEST_F(UnInstallProgram, OutputErrorEndsProgramWithErrorNumber)
{
    WriteWholeFile(ScriptFile(), "message hello\r\n");
    const TProgramRun run = RunProgramWithBrokenOutput(Quoted(ProgramFile()));
    // Either error can come from writing to a pipe whose reader has gone. The exit code is that
    // error's number and must recur in the message: 232 goes with "I/O error 232: " at the very
    // start of the error output.
    EXPECT_TRUE(run.ExitCode == ERROR_NO_DATA || run.ExitCode == ERROR_BROKEN_PIPE) << run.ExitCode;
    EXPECT_EQ(0u, run.ErrorOutput.find("I/O error " + std::to_string(run.ExitCode) + ": ")) << run.ErrorOutput;
    EXPECT_EQ((Names{"UnInstall.exe", "UnInstall.xml", "Varnel.dll"}), FolderEntries(AppFolder()));
    ExpectCopyLeftForRestart();
}
