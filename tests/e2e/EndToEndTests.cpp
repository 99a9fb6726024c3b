// The product end to end under Wine: packages built by the package builder, installed by running
// them, uninstalled by running the UnInstall.exe they leave behind; console text, exit codes,
// files and registry checked after each step.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PackageFixture.h"
#include "PackageFormat.h"
#include "ProductFixture.h"

// The basic round trip: build a package, install it into a folder given as argument, check the
// result, run the uninstaller found there and check that everything has gone. The probe program,
// started once by each run, records its command line, which shows that the programs named in the
// project were started with the right arguments.
TEST_F(E2eProduct, InstallsIntoQuotedFolderArgumentAndUninstallsCompletely)
{
    WriteSources();
    BuildPackage(StandardProject({"[Program Files]\\Varnel E2E", 2}));
    // The blank in this name tests the quoting of the folder argument and of the command lines
    // built from it.
    const std::string target = folder / "Inst Dir";
    const std::string installRecord = folder / "install-run.txt";
    const std::string uninstallRecord = folder / "uninstall-run.txt";

    // Child processes inherit the environment as it is when they start, so the variable has to be
    // set before the run. Each run gets a file of its own, which keeps the two records apart.
    SetEnvironmentVariableA("PROBE_RECORD", installRecord.c_str());
    const TProgramRun install = RunPackage(Quoted(target), "\r\n");
    EXPECT_EQ(StandardInstallOutput(target), install.Output);
    EXPECT_EQ("", install.ErrorOutput);
    EXPECT_EQ(0u, install.ExitCode);
    ExpectStandardInstalled(target);
    ExpectOnlyPackageLeft();
    EXPECT_EQ(Quoted(target + "\\probe.exe") + " installed " + Quoted(target + "\\Data"), ReadWholeFile(installRecord));

    SetEnvironmentVariableA("PROBE_RECORD", uninstallRecord.c_str());
    const TProgramRun uninstall = RunUninstaller(target);
    EXPECT_EQ(StandardUninstallOutput(target), uninstall.Output);
    EXPECT_EQ("", uninstall.ErrorOutput);
    EXPECT_EQ(0u, uninstall.ExitCode);
    // The record also shows the order of the uninstall: probe.exe lies in the folder being
    // removed, so it can only have run before its own deletion.
    EXPECT_EQ(Quoted(target + "\\probe.exe") + " removing", ReadWholeFile(uninstallRecord));
    ExpectStandardUninstalled(target);
    EXPECT_FALSE(DirectoryExists(target));
}

TEST_F(E2eProduct, PromptAnswerChoosesTheFolder)
{
    const std::string defaultFolder = folder / "Default App";
    const std::string typedFolder = folder / "TypedFolder";  // no blank: nothing is quoted
    struct Case {
        const char* Name;
        std::string Input;
        std::string Expected;
    };
    // Each input holds two lines: the first answers the folder prompt, the second the closing
    // prompt. An empty first line leaves the default in place.
    const std::vector<Case> cases = {
        {"return alone keeps the default", "\r\n\r\n", defaultFolder},
        {"a typed folder replaces it", typedFolder + "\r\n\r\n", typedFolder},
    };
    WriteSources();
    BuildPackage(StandardProject({defaultFolder, 2}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramRun install = RunPackage("", c.Input);
        // The second argument is the default folder, which the prompt shows even when the user
        // then types another one.
        EXPECT_EQ(StandardInstallOutput(c.Expected, defaultFolder), install.Output);
        EXPECT_EQ(0u, install.ExitCode);
        ExpectStandardInstalled(c.Expected);
        ExpectOnlyPackageLeft();

        // Uninstalling inside the loop lets the next case start without the files and registration
        // of this one.
        const TProgramRun uninstall = RunUninstaller(c.Expected);
        EXPECT_EQ(StandardUninstallOutput(c.Expected), uninstall.Output);
        ExpectStandardUninstalled(c.Expected);
        RemoveTree(defaultFolder);
        RemoveTree(typedFolder);
    }
}

TEST_F(E2eProduct, LongPromptAnswerIsCutTo255Characters)
{
    const std::string defaultFolder = folder / "Default App";
    WriteSources();
    BuildPackage(StandardProject({defaultFolder, 2}));
    // The padding brings the path to exactly 255 characters: a head of 60 characters gets 195
    // times x. The head has to be shorter than 255, since the unsigned subtraction would otherwise
    // wrap round.
    const std::string head = folder / "Long";
    const std::string cut = head + std::string(255 - head.size(), 'x');
    // The whole answer has 300 characters. The 45 beyond the limit are a character the expected
    // output does not contain, so any use of them shows up in the check for it below.
    const std::string answer = cut + std::string(45, '#');

    const TProgramRun install = RunPackage("", answer + "\r\n\r\n");
    const std::string start =
        InstallBanner + Line("Project name: " + Name()) + QueryPrompt + Line(defaultFolder) + Line("Installation path: " + cut);
    // The comparison stops after the installation path, because the lines that follow depend on
    // how far the file system lets the install go.
    EXPECT_EQ(start, install.Output.substr(0, start.size()));
    // Files under a folder of 255 characters may or may not fit the path limit of the file system;
    // either way the run ends orderly with its outcome line.
    const std::string::size_type ending = install.Output.rfind("\r\n", install.Output.size() - ClosingPrompt.size() - 3);
    // The search started three characters before the closing prompt, on the last character of the
    // outcome line, just ahead of that line's own CR LF. It therefore found the line end before
    // the outcome, and the outcome begins two characters after it.
    ASSERT_NE(std::string::npos, ending);
    const std::string outcome = install.Output.substr(ending + 2);
    const bool succeeded = outcome == Line("Success") + ClosingPrompt;
    EXPECT_TRUE(succeeded || outcome.rfind("Install failed: ", 0) == 0) << install.Output;
    EXPECT_EQ(std::string::npos, install.Output.find('#')) << "the rest of the line was used";
    EXPECT_EQ(succeeded ? 0u : 1u, install.ExitCode);
    ExpectOnlyPackageLeft();
    // The cut answer must be used or fail as it is; falling back to the default folder would be
    // wrong.
    EXPECT_FALSE(DirectoryExists(defaultFolder));
    RemoveTree(cut);
    EXPECT_FALSE(DirectoryExists(cut));
}

TEST_F(E2eProduct, StubWithoutPayloadsFailsAndLeavesNothing)
{
    struct Case {
        const char* Name;
        std::vector<TPayload> Payloads;
        std::string Message;
        std::vector<std::string> Left;
    };
    const std::string library = ReadWholeFile(BuiltProgram("Varnel.dll"));
    // The second case adds just the library and so gets past the first message to the next one,
    // which shows the order in which the program looks for its payloads.
    const std::vector<Case> cases = {
        {"the bare stub", {}, "Installation library not present", {"Package.exe"}},
        {"the library alone", {{PackageFormat::LibraryResource, library}}, "No files to install are present", {"Package.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The package is put together directly from the payloads, without a project, and replaces
        // the one of the previous case under the same name.
        MakePackage(PackageFile(), c.Payloads);
        const TProgramRun run = RunPackage("", "\r\n");
        EXPECT_EQ(InstallBanner + Line("INSTALL FAILED: " + c.Message) + Line("Press return to exit"), run.Output);
        EXPECT_EQ(2u, run.ExitCode);
        // The library carried by the second package must not stay behind in the package's folder
        // after the failure.
        EXPECT_EQ(c.Left, FolderEntries(PackageFolder()));
    }
}

TEST_F(E2eProduct, SeveralGroupsInstallAndUninstallWithThePackageBuilderProgram)
{
    WriteSources();
    const std::string target = folder / "Multi App";
    // The order of the groups matters, because the uninstall goes through them as listed: Deep
    // comes before Docs so that Docs is already empty of its subfolder when its turn comes. Logs
    // differs in its deletion values, and its folder goes with all contents, including files the
    // install never wrote.
    const std::string project =
        "<qiv id=\"" + Id() + "\" name=\"" + Name() + "\" instpath=\"" + target + "\" instpathedit=\"1\" uninstall=\"1\">\r\n"
        "<group name=\"Program\" path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\">\r\n"
        "<file source=\"" + BuiltProgram("UnInstall.exe") + "\">UnInstall.exe</file>\r\n"
        "<file source=\"readme.txt\">readme.txt</file>\r\n"
        "</group>\r\n"
        "<group name=\"Deep\" path=\"[Install Path]\\Docs\\Deep\" filedeletion=\"1\" dirdeletion=\"1\">\r\n"
        "<file source=\"data/table.bin\">table.bin</file>\r\n"
        "</group>\r\n"
        "<group name=\"Docs\" path=\"[Install Path]\\Docs\" filedeletion=\"1\" dirdeletion=\"1\">\r\n"
        "<file source=\"readme.txt\">guide.txt</file>\r\n"
        "</group>\r\n"
        "<group name=\"Logs\" path=\"[Install Path]\\Logs\" filedeletion=\"2\" dirdeletion=\"2\">\r\n"
        "<file source=\"readme.txt\" attr=\"33\">log.txt</file>\r\n"
        "</group>\r\n"
        "</qiv>\r\n";
    // The project lies in the same folder as readme.txt and data/table.bin, which it names by
    // relative paths.
    const std::string projectFile = SourceFolder() + "\\project.xml";
    WriteWholeFile(projectFile, project);
    // This case runs the builder as a separate program with its command line, where the other
    // cases call the fixture's BuildPackage.
    const TProgramRun build = RunProgram(Quoted(BuiltProgram("pkgbuild.exe")) + " build " + Quoted(projectFile) +
                                         " --stub " + Quoted(BuiltProgram("Install.exe")) + " --library " +
                                         Quoted(BuiltProgram("Varnel.dll")) + " --out " + Quoted(PackageFile()));
    ASSERT_EQ(0u, build.ExitCode) << build.ErrorOutput;

    // One return is enough here: the expected output has no folder prompt, so it goes to the
    // closing prompt.
    const TProgramRun install = RunPackage("", "\r\n");
    const std::string expectedInstall =
        InstallBanner + Line("Project name: " + Name()) + Line("Installation path: " + target) +
        Line("Group: Program on " + target) + Line("Installing: " + target + "\\UnInstall.exe") +
        Line("Installing: " + target + "\\readme.txt") + Line("Group: Deep on " + target + "\\Docs\\Deep") +
        Line("Installing: " + target + "\\Docs\\Deep\\table.bin") + Line("Group: Docs on " + target + "\\Docs") +
        Line("Installing: " + target + "\\Docs\\guide.txt") + Line("Group: Logs on " + target + "\\Logs") +
        Line("Installing: " + target + "\\Logs\\log.txt") + Line("Success") + ClosingPrompt;
    EXPECT_EQ(expectedInstall, install.Output);
    EXPECT_EQ(0u, install.ExitCode);
    ExpectOnlyPackageLeft();
    // UnInstall.xml and Varnel.dll are in no group of the project; the install adds them for the
    // later uninstall.
    EXPECT_EQ((std::vector<std::string>{"Docs", "Logs", "UnInstall.exe", "UnInstall.xml", "Varnel.dll", "readme.txt"}),
              FolderEntries(target));
    EXPECT_EQ((std::vector<std::string>{"Deep", "guide.txt"}), FolderEntries(target + "\\Docs"));
    EXPECT_EQ(ReadWholeFile(SourceFolder() + "\\data\\table.bin"), ReadWholeFile(target + "\\Docs\\Deep\\table.bin"));
    EXPECT_EQ(ReadWholeFile(SourceFolder() + "\\readme.txt"), ReadWholeFile(target + "\\Docs\\guide.txt"));
    // The project's attr value 33 is 32 for archive plus 1 for read-only.
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE),
              GetFileAttributesA((target + "\\Logs\\log.txt").c_str()));
    EXPECT_EQ(FileDosDateTime(SourceFolder() + "\\readme.txt"), FileDosDateTime(target + "\\Logs\\log.txt"));
    // The path contains the blank of "Multi App", so the registered command has to be quoted.
    EXPECT_EQ(QuotedIfBlank(target + "\\UnInstall.exe"),
              ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "UninstallString"));

    // Files the product made itself after the install go with a folder removed with all contents.
    CreateDirectoryA((target + "\\Logs\\Old").c_str(), nullptr);
    // No script lists these files, so they can only go with the folder as a whole. The read-only
    // log.txt beside them must not stop that either.
    WriteWholeFile(target + "\\Logs\\Old\\day1.log", "old");
    WriteWholeFile(target + "\\Logs\\today.log", "new");

    const TProgramRun uninstall = RunUninstaller(target);
    // Logs gets one line for all its files, where the other groups name each file. The removal of
    // the main folder has no line at all, so its absence is checked separately below.
    const std::string expectedUninstall =
        UninstallBanner + Line("Uninstalling Project: " + Name()) + Line("  from: " + target) +
        Line("Deleting files installed on " + target) + Line("Deleting: " + target + "\\UnInstall.exe") +
        Line("Deleting: " + target + "\\readme.txt") + Line("Deleting files installed on " + target + "\\Docs\\Deep") +
        Line("Deleting: " + target + "\\Docs\\Deep\\table.bin") + Line("Removing empty folder " + target + "\\Docs\\Deep") +
        Line("Deleting files installed on " + target + "\\Docs") + Line("Deleting: " + target + "\\Docs\\guide.txt") +
        Line("Removing empty folder " + target + "\\Docs") + Line("Deleting all files from " + target + "\\Logs") +
        Line("Removing folder " + target + "\\Logs and all contents") + Line("Success: ") + ClosingPrompt;
    EXPECT_EQ(expectedUninstall, uninstall.Output);
    EXPECT_EQ(0u, uninstall.ExitCode);
    EXPECT_FALSE(DirectoryExists(target));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
}

TEST_F(E2eProduct, InstallIntoThePackagesOwnFolderKeepsTheUninstaller)
{
    // The uninstall script and the library copy then lie beside the package; they must outlive
    // the clean-up of what Install.exe extracted.
    WriteSources();
    BuildPackage(StandardProject({"[Program Files]\\Varnel E2E", 1}));
    const std::string target = PackageFolder();

    const TProgramRun install = RunPackage(Quoted(target), "\r\n");
    EXPECT_EQ(StandardInstallOutput(target), install.Output);
    EXPECT_EQ(0u, install.ExitCode);
    ExpectStandardInstalled(target);
    // The extracted install script has to go even here, where the files kept for the uninstall lie
    // in the same folder.
    EXPECT_FALSE(FileExists(target + "\\Install.xml"));

    const TProgramRun uninstall = RunUninstaller(target);
    EXPECT_EQ(StandardUninstallOutput(target), uninstall.Output);
    EXPECT_EQ(0u, uninstall.ExitCode);
    ExpectStandardUninstalled(target);
    // The package was there before the install, so the uninstall leaves it, and with it the
    // folder.
    EXPECT_EQ((std::vector<std::string>{"Package.exe"}), FolderEntries(target));
}

// A cleanup program that has gone missing must not keep the product installed for good: the
// uninstall warns, removes everything else and succeeds.
TEST_F(E2eProduct, AMissingCleanupProgramIsAWarningAndTheUninstallCompletes)
{
    WriteSources();
    BuildPackage(StandardProject({"[Program Files]\\Varnel E2E", 2}));
    const std::string target = folder / "Inst Dir";
    // The install still starts the probe program, so it needs a record file although this case
    // does not read it.
    SetEnvironmentVariableA("PROBE_RECORD", (folder / "install-run.txt").c_str());
    ASSERT_EQ(0u, RunPackage(Quoted(target), "\r\n").ExitCode);
    // Deleted only after a successful install, so that the uninstall alone meets the missing
    // program.
    ASSERT_TRUE(DeleteFileA((target + "\\probe.exe").c_str()));

    const TProgramRun uninstall = RunUninstaller(target);
    // The output is searched instead of compared whole, since the warning is an extra line in the
    // standard text. The path is expected in quotes because "Inst Dir" contains a blank.
    EXPECT_NE(uninstall.Output.find(Line("WARNING: Could not start " + QuotedIfBlank(target + "\\probe.exe") +
                                         " removing")),
              std::string::npos)
        << uninstall.Output;
    EXPECT_NE(uninstall.Output.find(Line("Success: ")), std::string::npos) << uninstall.Output;
    EXPECT_EQ(0u, uninstall.ExitCode);
    ExpectStandardUninstalled(target);
}
