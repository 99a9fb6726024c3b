// Versions of one product through real packages: the identity in the list of installed programs,
// a downgrade refused with Windows Installer's code and allowed by the option, a folder holding
// another product's uninstaller refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "PackageFixture.h"
#include "ProductFixture.h"

namespace {

// The standard project with further parameters on its root.
std::string WithRootParams(std::string project, const std::string& params)
{
    // Finds the end of the root's start tag by its text, so uninstall="1" must be the root's last
    // attribute. With displayversion="2.0" the tag then ends in uninstall="1"
    // displayversion="2.0">. If the text were absent, find would give npos and replace would throw
    // std::out_of_range.
    const std::string end = "uninstall=\"1\">";
    return project.replace(project.find(end), end.size(), "uninstall=\"1\" " + params + ">");
}

std::string Identity(const std::string& version)
{
    // The icon path is given with the [Install Path] placeholder; the registry check expects the
    // real folder in its place and the icon index ",0" kept.
    return "displayversion=\"" + version + "\" publisher=\"Varnel Tests\" displayicon=\"[Install Path]\\probe.exe,0\" "
           "url=\"https://example.com/varnel\"";
}

// The standard install's console text for an upgrade of the version in Folder.
std::string UpgradeOutput(std::string output, const std::string& folder, const std::string& removals)
{
    // Turns the text of a first install into that of an upgrade. Replacing zero characters
    // inserts: the upgrade line goes right after the installation path, and the removals go right
    // before "Success", so after the program run. Empty removals leave that second place
    // unchanged.
    const std::string path = Line("Installation path: " + folder);
    output.replace(output.find(path) + path.size(), 0, Line("Upgrading the version installed in " + folder));
    const std::string success = Line("Success");
    output.replace(output.find(success), 0, removals);
    return output;
}

}  // namespace

TEST_F(E2eProduct, IdentityIsListedAndADowngradeIsRefusedUnlessAllowed)
{
    WriteSources();
    const std::string target = folder / "Versions";
    // 2.10 and 2.9 are chosen because number and text order disagree: as numbers 10 is above 9,
    // but as text "2.10" sorts before "2.9". A comparison by text would take the second package
    // for an upgrade and let it in.
    BuildPackage(WithRootParams(StandardProject({target, 1}), Identity("2.10")));
    const TProgramRun install = RunPackage("", "\r\n");
    EXPECT_EQ(StandardInstallOutput(target), install.Output);
    EXPECT_EQ(0u, install.ExitCode);
    ExpectStandardInstalled(target);
    EXPECT_EQ("2.10", ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "DisplayVersion"));
    EXPECT_EQ("Varnel Tests", ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "Publisher"));
    EXPECT_EQ(target + "\\probe.exe,0", ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "DisplayIcon"));
    EXPECT_EQ("https://example.com/varnel", ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "URLInfoAbout"));

    // An older version: refused before anything changes, naming both versions.
    BuildPackage(WithRootParams(StandardProject({target, 1}), Identity("2.9")));
    const TProgramRun refused = RunPackage("", "\r\n");
    // The expected text has no "Installation path" line: the refusal comes before the folder is
    // reported and before any file is copied.
    EXPECT_EQ(InstallBanner + Line("Project name: " + Name()) +
                  Line("Install failed: Version 2.10 of " + Name() + " is installed; this package holds the older "
                       "version 2.9. Uninstall the installed version first, or run the package with /ALLOWDOWNGRADE") +
                  ClosingPrompt,
              refused.Output);
    // 1638 is Windows Installer's ERROR_PRODUCT_VERSION, so a deployment tool can tell this
    // refusal from a general failure, which ends with 1.
    EXPECT_EQ(1638u, refused.ExitCode);
    ExpectStandardInstalled(target);
    EXPECT_EQ("2.10", ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "DisplayVersion"));
    ExpectOnlyPackageLeft();

    // The option allows it.
    const TProgramRun allowed = RunPackage("/ALLOWDOWNGRADE", "\r\n");
    // Nothing is listed as removed, because both packages hold the same files and keys and differ
    // in the version alone.
    EXPECT_EQ(UpgradeOutput(StandardInstallOutput(target), target, ""), allowed.Output);
    EXPECT_EQ(0u, allowed.ExitCode);
    ExpectStandardInstalled(target);
    // The registration now says 2.9. The next run depends on this: it uses the same package
    // without the option and passes because equal versions are no downgrade.
    EXPECT_EQ("2.9", ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "DisplayVersion"));

    // The same version again installs over itself.
    const TProgramRun again = RunPackage("", "\r\n");
    EXPECT_EQ(UpgradeOutput(StandardInstallOutput(target), target, ""), again.Output);
    EXPECT_EQ(0u, again.ExitCode);

    const TProgramRun uninstall = RunUninstaller(target);
    EXPECT_EQ(StandardUninstallOutput(target), uninstall.Output);
    EXPECT_EQ(0u, uninstall.ExitCode);
    ExpectStandardUninstalled(target);
    EXPECT_FALSE(DirectoryExists(target));
}

TEST_F(E2eProduct, AFolderHoldingAnotherProductsUninstallerIsRefused)
{
    WriteSources();
    const std::string target = folder / "Taken";
    CreateDirectoryA(target.c_str(), nullptr);
    // This script alone stands for the other product; no UnInstall.exe is put beside it. The name
    // and id in the expected message can therefore come from nowhere but this file, and the
    // refusal rests on its id differing from this project's.
    const std::string other = "<qiv version=\"205\" id=\"VarnelE2e.Other\" name=\"Other Product\" instpath=\"" + target +
                              "\" uninstall=\"1\"></qiv>\r\n";
    WriteWholeFile(target + "\\UnInstall.xml", other);
    BuildPackage(StandardProject({target, 1}));

    const TProgramRun install = RunPackage("", "\r\n");
    EXPECT_EQ(InstallBanner + Line("Project name: " + Name()) +
                  Line("Install failed: The folder " + target +
                       " holds the uninstaller of another product, Other Product (id VarnelE2e.Other); choose another "
                       "folder") +
                  ClosingPrompt,
              install.Output);
    EXPECT_EQ(1u, install.ExitCode);
    // The other product's script must be unchanged byte for byte, or its own uninstall would be
    // lost.
    EXPECT_EQ(other, ReadWholeFile(target + "\\UnInstall.xml"));
    EXPECT_FALSE(FileExists(target + "\\probe.exe"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey()));
}

namespace {

// Version 1: the standard project with a group, a file and a registry key that version 2 drops.
std::string VersionOne(const std::string& project)
{
    // Adds to the standard project by inserting text in front of known tags, so version 2, built
    // from the same project without these additions, lacks exactly these items. Each tag searched
    // for must occur in the standard project, or replace throws.
    std::string text = WithRootParams(project, "displayversion=\"1.0\"");
    const std::string registry = "<regrootkey hkey=\"-2147483647\">";
    // Goes in before the registry section. The folder Old may be deleted once empty (dirdeletion),
    // while only-v1.txt lies directly in the installation folder, so both a whole folder and a
    // single file have to disappear in the upgrade.
    text.replace(text.find(registry), 0,
                 "<group name=\"Old\" path=\"[Install Path]\\Old\" filedeletion=\"1\" dirdeletion=\"1\">\r\n"
                 "<file source=\"readme.txt\">old.txt</file>\r\n</group>\r\n"
                 "<group name=\"Main1\" path=\"[Install Path]\" filedeletion=\"1\">\r\n"
                 "<file source=\"readme.txt\">only-v1.txt</file>\r\n</group>\r\n");
    const std::string settings = "<regkey name=\"Settings\">";
    // Placed beside Settings, so Legacy becomes a sub-key of the user key, which version 2 goes on
    // using: the upgrade must delete the child and keep its parent.
    text.replace(text.find(settings), 0, "<regkey name=\"Legacy\" deletable=\"1\"><regdata name=\"V\" type=\"3\">1</regdata></regkey>\r\n");
    return text;
}

std::string VersionTwo(const std::string& project) { return WithRootParams(project, "displayversion=\"2.0\""); }

}  // namespace

TEST_F(E2eProduct, UpgradeInPlaceRemovesWhatOnlyTheOldVersionHad)
{
    WriteSources();
    const std::string target = folder / "Upgraded";
    BuildPackage(VersionOne(StandardProject({target, 1})));
    // Asserted, not just expected, because the rest of the test means nothing unless version 1 is
    // really in place.
    ASSERT_EQ(0u, RunPackage("", "\r\n").ExitCode);
    ASSERT_TRUE(FileExists(target + "\\Old\\old.txt"));
    ASSERT_TRUE(FileExists(target + "\\only-v1.txt"));
    ASSERT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey() + "\\Legacy"));
    // Kept to prove later that the failed upgrade put back version 1's own uninstall script. With
    // version 2's script in its place, an uninstall would miss the files and the key that only
    // version 1 had.
    const std::string v1Script = ReadWholeFile(target + "\\UnInstall.xml");

    // Version 2 fails halfway: version 1 is back whole.
    BuildPackage(VersionTwo(StandardProject({target, 1}, "<cmd>exit=3</cmd>")));
    // The program fails after the new files and keys are written, so the rollback has replaced
    // files to restore. Removal of version 1's leftovers is reported after the program run, so
    // they must all still be there.
    const TProgramRun failed = RunPackage("", "\r\n");
    EXPECT_EQ(1u, failed.ExitCode) << failed.Output;
    EXPECT_EQ(v1Script, ReadWholeFile(target + "\\UnInstall.xml"));
    // old.txt was packed from readme.txt, so the source file serves as its expected content.
    EXPECT_EQ(ReadWholeFile(SourceFolder() + "\\readme.txt"), ReadWholeFile(target + "\\Old\\old.txt"));
    EXPECT_TRUE(FileExists(target + "\\only-v1.txt"));
    EXPECT_EQ("1.0", ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "DisplayVersion"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey() + "\\Legacy"));

    // Version 2 into the same folder, proposed by the installed version; return keeps it.
    BuildPackage(VersionTwo(StandardProject({folder / "Elsewhere", 2})));
    const TProgramRun upgrade = RunPackage("", "\r\n");
    // The order matters: files go first, since the folder Old can be removed only once old.txt is
    // gone, and the registry key follows.
    const std::string removals = Line("Deleting old version's file: " + target + "\\Old\\old.txt") +
                                 Line("Deleting old version's file: " + target + "\\only-v1.txt") +
                                 Line("Removing old version's empty folder " + target + "\\Old") +
                                 Line("Deleting old version's registry key: \\Software\\" + Id() + "\\Legacy");
    // The second argument is the folder offered at the prompt. It is the installed version's
    // folder and not Elsewhere, the package's own proposal, and the empty input line accepts it.
    EXPECT_EQ(UpgradeOutput(StandardInstallOutput(target, target), target, removals), upgrade.Output);
    EXPECT_EQ(0u, upgrade.ExitCode);
    ExpectStandardInstalled(target);
    EXPECT_FALSE(DirectoryExists(target + "\\Old"));
    EXPECT_FALSE(FileExists(target + "\\only-v1.txt"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey() + "\\Legacy"));
    EXPECT_EQ("2.0", ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "DisplayVersion"));
    // The full listing is compared, so a leftover under a name the test doesn't foresee fails too.
    EXPECT_EQ((std::vector<std::string>{"Data", "UnInstall.exe", "UnInstall.xml", "Varnel.dll", "probe.exe", "readme.txt"}),
              FolderEntries(target));

    // The uninstall of version 2 leaves nothing behind.
    const TProgramRun uninstall = RunUninstaller(target);
    EXPECT_EQ(StandardUninstallOutput(target), uninstall.Output);
    ExpectStandardUninstalled(target);
    EXPECT_FALSE(DirectoryExists(target));
}

TEST_F(E2eProduct, UpgradeIntoAnotherFolderUninstallsTheOldOne)
{
    WriteSources();
    const std::string first = folder / "First", second = folder / "Second";
    BuildPackage(VersionOne(StandardProject({first, 1})));
    ASSERT_EQ(0u, RunPackage("", "\r\n").ExitCode);

    BuildPackage(VersionTwo(StandardProject({first, 1})));
    // The package still proposes the first folder; the one on the command line wins, which
    // instpathedit 1 permits without a prompt.
    const TProgramRun upgrade = RunPackage(Quoted(second), "\r\n");
    EXPECT_EQ(0u, upgrade.ExitCode) << upgrade.Output;
    // Searched for as one string, so the three lines must follow each other directly: the old
    // version's uninstall runs inside the upgrade and reports to the same console.
    const std::string old = Line("Uninstalling the version installed in " + first) + Line("Uninstalling Project: " + Name()) +
                            Line("  from: " + first);
    EXPECT_NE(std::string::npos, upgrade.Output.find(old)) << upgrade.Output;
    // Both versions share one id and so one registration key. When the old version is uninstalled
    // the entry already belongs to the second folder; deleting it would leave the new installation
    // unlisted.
    EXPECT_NE(std::string::npos,
              upgrade.Output.find(Line("The entry " + Id() + " in the list of installed programs belongs to the "
                                       "installation in " + second + "; it stays")))
        << upgrade.Output;
    EXPECT_NE(std::string::npos, upgrade.Output.find(Line("Removing empty folder " + first))) << upgrade.Output;
    EXPECT_FALSE(DirectoryExists(first));
    EXPECT_EQ(second, ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "InstallLocation"));
    EXPECT_EQ(FileExists(second + "\\readme.txt"), true);
    // The old version's uninstall leaves the keys version 2 uses.
    EXPECT_NE(std::string::npos,
              upgrade.Output.find(Line("Keeping registry key \\Software\\" + Id() + ": the installed version uses it")))
        << upgrade.Output;
    // The shared key must survive with the new folder as its value, while Legacy, which version 2
    // doesn't have, is deleted.
    EXPECT_EQ(second, ReadRegistryString(HKEY_CURRENT_USER, UserKey(), "InstallPath"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey() + "\\Legacy"));
    // The registration the upgrade kept is removed here, by the uninstall of the installation it
    // belongs to.
    const TProgramRun uninstall = RunUninstaller(second);
    EXPECT_EQ(0u, uninstall.ExitCode) << uninstall.Output;
    EXPECT_FALSE(DirectoryExists(second));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
}
