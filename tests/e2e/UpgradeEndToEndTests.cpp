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
    const std::string end = "uninstall=\"1\">";
    return project.replace(project.find(end), end.size(), "uninstall=\"1\" " + params + ">");
}

std::string Identity(const std::string& version)
{
    return "displayversion=\"" + version + "\" publisher=\"Varnel Tests\" displayicon=\"[Install Path]\\probe.exe,0\" "
           "url=\"https://example.com/varnel\"";
}

}  // namespace

TEST_F(E2eProduct, IdentityIsListedAndADowngradeIsRefusedUnlessAllowed)
{
    WriteSources();
    const std::string target = folder / "Versions";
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
    EXPECT_EQ(InstallBanner + Line("Project name: " + Name()) +
                  Line("Install failed: Version 2.10 of " + Name() + " is installed; this package holds the older "
                       "version 2.9. Uninstall the installed version first, or run the package with /ALLOWDOWNGRADE") +
                  ClosingPrompt,
              refused.Output);
    EXPECT_EQ(1638u, refused.ExitCode);
    ExpectStandardInstalled(target);
    EXPECT_EQ("2.10", ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "DisplayVersion"));
    ExpectOnlyPackageLeft();

    // The option allows it.
    const TProgramRun allowed = RunPackage("/ALLOWDOWNGRADE", "\r\n");
    EXPECT_EQ(StandardInstallOutput(target), allowed.Output);
    EXPECT_EQ(0u, allowed.ExitCode);
    ExpectStandardInstalled(target);
    EXPECT_EQ("2.9", ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "DisplayVersion"));

    // The same version again installs over itself.
    const TProgramRun again = RunPackage("", "\r\n");
    EXPECT_EQ(StandardInstallOutput(target), again.Output);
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
    EXPECT_EQ(other, ReadWholeFile(target + "\\UnInstall.xml"));
    EXPECT_FALSE(FileExists(target + "\\probe.exe"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey()));
}
