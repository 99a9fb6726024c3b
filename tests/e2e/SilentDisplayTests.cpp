// A silent install on a machine with a display, where the licence dialog plug-in could open its
// window: nothing may open, and the run ends by itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "PackageFixture.h"
#include "ProductFixture.h"

TEST_F(E2eProduct, SilentInstallWithALicenceOpensNoWindowAndNeedsNoInput)
{
    WriteSources();
    const std::string licenceFile = SourceFolder() + "\\License.txt";
    WriteWholeFile(licenceFile, "Terms.\r\n");
    const std::string target = folder / "Licensed App";
    std::string project = StandardProject({target, 1});
    project.insert(project.find("<group name=\"Main\""),
                   "<group name=\"Licence\" path=\"[Install Path]\" filedeletion=\"1\">\r\n"
                   "<file source=\"" + BuiltProgram("Palomet.dll") + "\">Palomet.dll</file>\r\n"
                   "<file source=\"" + licenceFile + "\">License.txt</file>\r\n"
                   "</group>\r\n"
                   "<license dll=\"[Install Path]\\Palomet.dll\" accept=\"1\">[Install Path]\\License.txt</license>\r\n");
    BuildPackage(project);

    // The dialog would wait for a person: the run would meet the time limit of a program run
    // (a minute), and the input that stays open answers nothing.
    const TProgramRun install = RunProgramWithOpenInput(Quoted(PackageFile()) + " /S");
    EXPECT_EQ(0u, install.ExitCode) << install.Output;
    EXPECT_NE(std::string::npos, install.Output.find(Line("License accepted without being shown: the install is silent")))
        << install.Output;
    EXPECT_EQ(nullptr, FindWindowA(nullptr, "License"));
    ExpectStandardInstalled(target);
    EXPECT_FALSE(FileExists(target + "\\License.txt"));

    const std::string quiet = ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "QuietUninstallString").value_or("");
    const TProgramRun uninstall = RunProgramWithOpenInput(quiet);
    EXPECT_EQ(0u, uninstall.ExitCode) << uninstall.Output;
    ExpectStandardUninstalled(target);
}
