// The product end to end as deployment tools and users see the two programs: exit codes of every
// outcome, nothing left in the temporary folder by Install.exe, and an uninstall started from the
// installation folder that leaves nothing of the product behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ProductFixture.h"
#include "TemporaryFolder.h"

namespace {
using Names = std::vector<std::string>;

// Only the first occurrence of from is replaced, and a text without it comes back unchanged and
// without a sign, so a caller that depends on the change has to look for the match first.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::string::size_type at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Each test installs or runs the package with the temporary folder redirected into the test's own
// folder, then lists that folder to see what the programs left there.
class E2eCleanRun : public E2eProduct {
protected:
    std::string TemporaryFolder() const { return folder / "tmp"; }
    // The blank in the name makes the path need its quotes on a command line.
    std::string Target() const { return folder / "Clean App"; }

    void InstallStandard()
    {
        WriteSources();
        BuildPackage(StandardProject({"[Program Files]\\Varnel E2E", 1}));
        // The single return answers the closing prompt; the folder comes as an argument, so no
        // other input is needed.
        const TProgramRun install = RunPackage(Quoted(Target()), "\r\n");
        ASSERT_EQ(StandardInstallOutput(Target()), install.Output);
        ASSERT_EQ(0u, install.ExitCode);
        // Checked before any uninstall, so that whatever a test finds here later came from the
        // uninstaller.
        EXPECT_EQ(Names{}, FolderEntries(TemporaryFolder()));
    }

    // What the uninstaller's copy leaves: its own folder, with the copy and the library (and after
    // a success the original's two, moved there), which the system removes at the next restart.
    void RemoveCopyFolders(bool originalMoved = true)
    {
        // Vectors are compared element by element, so these names have to stand in the order
        // FolderEntries returns them.
        const Names copy = {"Owner.lock", "UnInstall.exe", "Varnel.dll"};
        const Names both = {"Original UnInstall.exe", "Original Varnel.dll", "Owner.lock", "UnInstall.exe", "Varnel.dll"};
        for (const std::string& name : FolderEntries(TemporaryFolder())) {
            const std::string copyFolder = TemporaryFolder() + "\\" + name;
            // The copy may still be at work when the uninstaller's run has returned, so the
            // listing below is compared only after this wait.
            EXPECT_TRUE(AwaitRemovalAtRestart(copyFolder)) << "the copy did not end";
            EXPECT_EQ(originalMoved ? both : copy, FolderEntries(copyFolder));
            // No restart follows a test, so the planned removal is cancelled and the folder
            // deleted here. A test with two uninstalls needs this: a folder left by the first
            // would be compared with the list meant for the second.
            ForgetRemovalAtRestart(copyFolder);
            RemoveTree(copyFolder);
        }
    }

    // As a member it is built after the base class, whose folder it uses, and destroyed before it.
    // The path has to stay the same as in TemporaryFolder().
    TTemporaryFolderOverride temporary{folder / "tmp"};
};
}

TEST_F(E2eCleanRun, UninstallFromTheInstallationFolderLeavesNoFolder)
{
    InstallStandard();
    const TProgramRun uninstall = RunUninstaller(Target());
    EXPECT_EQ(StandardUninstallOutput(Target()), uninstall.Output);
    EXPECT_EQ("", uninstall.ErrorOutput);
    EXPECT_EQ(0u, uninstall.ExitCode);
    ExpectStandardUninstalled(Target());
    EXPECT_FALSE(DirectoryExists(Target()));
    RemoveCopyFolders();
}

TEST_F(E2eCleanRun, UsersOwnFileKeepsOnlyItselfAndTheFolder)
{
    InstallStandard();
    WriteWholeFile(Target() + "\\settings.ini", "[mine]\r\n");
    const TProgramRun uninstall = RunUninstaller(Target());
    // A folder kept for the user's file is no failure: the text and exit code are those of a
    // complete uninstall.
    EXPECT_EQ(StandardUninstallOutput(Target()), uninstall.Output);
    EXPECT_EQ(0u, uninstall.ExitCode);
    EXPECT_EQ(Names{"settings.ini"}, FolderEntries(Target()));
    EXPECT_EQ("[mine]\r\n", ReadWholeFile(Target() + "\\settings.ini"));
    RemoveCopyFolders();
}

TEST_F(E2eCleanRun, FailedUninstallKeepsEverythingForASecondRun)
{
    InstallStandard();
    const std::string scriptFile = Target() + "\\UnInstall.xml";
    const std::string script = ReadWholeFile(scriptFile);
    // Without this check a script with another version would pass through Replaced unchanged, and
    // the run below would succeed instead of failing.
    ASSERT_NE(std::string::npos, script.find("version=\"205\"")) << script;
    WriteWholeFile(scriptFile, Replaced(script, "version=\"205\"", "version=\"199\""));

    const TProgramRun failed = RunUninstaller(Target());
    EXPECT_EQ(UninstallBanner + Line("Uninstall failed: Invalid install file version") + ClosingPrompt, failed.Output);
    EXPECT_EQ(1u, failed.ExitCode);
    // Upper-case names come before lower-case ones in this listing, hence probe.exe after
    // Varnel.dll.
    EXPECT_EQ((Names{"Data", "UnInstall.exe", "UnInstall.xml", "Varnel.dll", "probe.exe", "readme.txt"}),
              FolderEntries(Target()));
    EXPECT_EQ(Name(), ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "DisplayName"));
    // The originals are still in the installation folder after a failure, so the copy's folder
    // holds three names instead of five.
    RemoveCopyFolders(false);

    WriteWholeFile(scriptFile, script);
    const TProgramRun again = RunUninstaller(Target());
    EXPECT_EQ(StandardUninstallOutput(Target()), again.Output);
    EXPECT_EQ(0u, again.ExitCode);
    ExpectStandardUninstalled(Target());
    EXPECT_FALSE(DirectoryExists(Target()));
    RemoveCopyFolders();
}

TEST_F(E2eCleanRun, InstallExitCodesOfEveryOutcomeLeaveNothingInTheTemporaryFolder)
{
    WriteSources();
    BuildPackage(StandardProject({folder / "Fixed", 0}));
    struct Case {
        const char* Name;
        std::string Arguments;
        std::string Start;  // the output begins so
        DWORD ExitCode;
    };
    // The exit code tells who ended the run: 0 for success or usage, 1 for a failure the library
    // reports, 2 for arguments refused before the library's work begins.
    const std::vector<Case> cases = {
        {"success", "", Line("Project name: " + Name()) + Line("Installation path: " + (folder / "Fixed")), 0},
        {"the library reports a failure", Quoted(folder / "Other"),
         Line("Project name: " + Name()) + Line("Install failed: You can't edit the path for this installation"), 1},
        {"usage", "/?", "Installs the product that this program carries.\r\n", 0},
        {"refused option", "/quiet", "INSTALL FAILED: Unknown option /quiet", 2},
        {"relative folder", "Apps", "INSTALL FAILED: The installation folder must be a full path", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramRun run = RunPackage(c.Arguments, "\r\n");
        // Only the beginning is compared, because more text may follow. An output shorter than
        // expected gives a shorter substring and fails the comparison.
        EXPECT_EQ(InstallBanner + c.Start, run.Output.substr(0, InstallBanner.size() + c.Start.size()));
        EXPECT_EQ(c.ExitCode, run.ExitCode);
        EXPECT_EQ(Names{}, FolderEntries(TemporaryFolder()));
        ExpectOnlyPackageLeft();
    }
    EXPECT_FALSE(DirectoryExists(folder / "Other"));
}
