// The product as deployment tools drive it: silent runs, logs, the registered quiet uninstall
// command and exit codes that tell a refused licence from a failure.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "PackageFixture.h"
#include "PackageFormat.h"
#include "ProductFixture.h"
#include "TemporaryFolder.h"

namespace {
// Console text as lines; the closing prompt, which has no line end, is the last line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::string::size_type start = 0; start < text.size();) {
        std::string::size_type end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> LogStart(const std::string& commandLine)
{
    return {"Command line: " + commandLine, "Started: <time>"};
}

// A project whose licence is shown by the recording stand-in of the licence dialog.
std::string WithLicence(std::string project, const std::string& licenceFile)
{
    const std::string licence = "<group name=\"Licence\" path=\"[Install Path]\" filedeletion=\"1\">\r\n"
                                "<file source=\"" + TestProgramFolder() + "\\LicenseStandIn.dll\">LicenseStandIn.dll</file>\r\n"
                                "<file source=\"" + licenceFile + "\">License.txt</file>\r\n"
                                "</group>\r\n"
                                "<license dll=\"[Install Path]\\LicenseStandIn.dll\" accept=\"1\">[Install Path]\\License.txt"
                                "</license>\r\n";
    const std::string::size_type main = project.find("<group name=\"Main\"");
    return project.insert(main, licence);
}
}

TEST_F(E2eProduct, SilentInstallAndQuietUninstallLogEverythingLineByLine)
{
    WriteSources();
    BuildPackage(StandardProject({folder / "Quiet App", 1}));
    const std::string target = folder / "Quiet App";
    const std::string installLog = folder / "install.log";
    const std::string uninstallLog = folder / "uninstall log.txt";

    const std::string installCommand = Quoted(PackageFile()) + " /S /LOG=" + installLog;
    // The input stays open: a run that asked anything would run into the time limit.
    const TProgramRun install = RunProgramWithOpenInput(installCommand);
    const std::string attended = StandardInstallOutput(target);
    const std::string silentOutput = attended.substr(0, attended.size() - ClosingPrompt.size());
    EXPECT_EQ(silentOutput, install.Output);
    EXPECT_EQ(0u, install.ExitCode);
    ExpectStandardInstalled(target);
    ExpectOnlyPackageLeft();
    EXPECT_EQ(Joined(Joined(LogStart(installCommand), Lines(silentOutput)), RunLogEnd("succeeded", 0)),
              RunLogLines(installLog));

    // The quiet command that deployment tools and the list of installed programs run.
    const std::string quiet = ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "QuietUninstallString").value_or("");
    EXPECT_EQ(Quoted(target + "\\UnInstall.exe") + " /S", quiet);
    const std::string uninstallCommand = quiet + " \"/LOG=" + uninstallLog + "\"";
    const TProgramRun uninstall = RunProgramWithOpenInput(uninstallCommand);
    const std::string attendedUninstall = StandardUninstallOutput(target);
    const std::string silentUninstall = attendedUninstall.substr(0, attendedUninstall.size() - ClosingPrompt.size());
    EXPECT_EQ(silentUninstall, uninstall.Output);
    EXPECT_EQ(0u, uninstall.ExitCode);
    ExpectStandardUninstalled(target);
    EXPECT_EQ(Joined(Joined(LogStart(uninstallCommand), Lines(silentUninstall)), RunLogEnd("succeeded", 0)),
              RunLogLines(uninstallLog));
}

TEST_F(E2eProduct, LogOfAFailedInstallAndOfADamagedPackage)
{
    WriteSources();
    BuildPackage(StandardProject({folder / "Fixed App", 0}));
    const std::string log = folder / "run.log";
    const std::string other = folder / "Other";

    // The project does not let the folder be chosen: one on the command line fails the run.
    const std::string failing = Quoted(PackageFile()) + " " + other + " /LOG=" + log;
    const TProgramRun failed = RunProgram(failing, "\r\n");
    EXPECT_EQ(1u, failed.ExitCode);
    EXPECT_EQ(Joined(Joined(LogStart(failing), Lines(InstallBanner)),
                     Joined({"Project name: " + Name(), "Install failed: You can't edit the path for this installation", "",
                             "Press return to exit"},
                            RunLogEnd("failed", 1))),
              RunLogLines(log));
    EXPECT_FALSE(DirectoryExists(other));

    MakePackage(PackageFile(), {{PackageFormat::BlobResource, "data"}});
    const std::string damaged = Quoted(PackageFile()) + " /S /LOG=" + log;
    const TProgramRun refused = RunProgram(damaged);
    EXPECT_EQ(2u, refused.ExitCode);
    EXPECT_EQ(Joined(Joined(LogStart(damaged), Lines(InstallBanner)),
                     Joined({"INSTALL FAILED: Installation library not present"},
                            RunLogEnd("not carried out (refused or could not run)", 2))),
              RunLogLines(log));
}

TEST_F(E2eProduct, LicenceRefusedByTheUserEndsWith1602AndIsUndone)
{
    WriteSources();
    const std::string licenceFile = SourceFolder() + "\\License.txt";
    WriteWholeFile(licenceFile, "Terms.\r\n");
    const std::string target = folder / "Licensed App";
    BuildPackage(WithLicence(StandardProject({target, 1}), licenceFile));

    SetEnvironmentVariableA("LICENSE_OUTCOME", "1");  // the user refuses
    const TProgramRun refused = RunPackage("", "\r\n");
    SetEnvironmentVariableA("LICENSE_OUTCOME", nullptr);
    EXPECT_EQ(1602u, refused.ExitCode);
    EXPECT_NE(std::string::npos, refused.Output.find(Line("Install failed: User refused license"))) << refused.Output;
    EXPECT_FALSE(DirectoryExists(target));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey()));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
    ExpectOnlyPackageLeft();

    // The same package silent: the licence is not shown and counts as accepted.
    const std::string record = folder / "licence-calls.txt";
    SetEnvironmentVariableA("LICENSE_RECORD", record.c_str());
    SetEnvironmentVariableA("LICENSE_OUTCOME", "1");
    const TProgramRun silent = RunProgramWithOpenInput(Quoted(PackageFile()) + " /S");
    SetEnvironmentVariableA("LICENSE_OUTCOME", nullptr);
    SetEnvironmentVariableA("LICENSE_RECORD", nullptr);
    EXPECT_EQ(0u, silent.ExitCode) << silent.Output;
    EXPECT_NE(std::string::npos, silent.Output.find(Line("License accepted without being shown: the install is silent")))
        << silent.Output;
    EXPECT_FALSE(FileExists(record)) << "the licence plug-in was never loaded";
    EXPECT_FALSE(FileExists(target + "\\License.txt"));
    ExpectStandardInstalled(target);
}

// Ctrl+C at the folder prompt, pressed once the prompt is on the program's output (the helper
// consolestop.exe sends the console event then): a cancelled install, with nothing left behind,
// not even the private folder in the temporary folder.
TEST_F(E2eProduct, CtrlCAtTheFolderPromptCancelsTheInstallAndLeavesNothing)
{
    const TTemporaryFolderOverride temporary(folder / "tmp");
    WriteSources();
    const std::string target = folder / "Stopped App";
    BuildPackage(StandardProject({target, 2}));
    const std::string log = folder / "run.log";
    const std::string install = Quoted(PackageFile()) + " /LOG=" + log;

    const TProgramRun run =
        RunProgram(Quoted(TestProgramFolder() + "\\consolestop.exe") + " " + Quoted(target) + " " + install);
    const std::string output = InstallBanner + Line("Project name: " + Name()) + QueryPrompt + Line(target) +
                               Line("Install cancelled by the user");
    EXPECT_EQ(output, run.Output);
    EXPECT_EQ("", run.ErrorOutput);
    EXPECT_EQ(1602u, run.ExitCode);
    EXPECT_EQ(Joined(Joined(LogStart(install), Lines(output)), RunLogEnd("cancelled by the user", 1602)),
              RunLogLines(log));
    EXPECT_FALSE(DirectoryExists(target));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey()));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(folder / "tmp"));
    ExpectOnlyPackageLeft();
}
