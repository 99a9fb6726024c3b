// A package made by the package builder from the i686 Install.exe and Varnel.dll, installed by
// running it with a folder typed at the prompt and uninstalled by running the UnInstall.exe it
// left behind. Checked by what a user sees: exit codes, files, registry values, the uninstall
// registration and a COM server that COM can create while it is installed.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ComClient.h"
#include "ComServer32.h"
#include "ProgramRun.h"
#include "RegistryReading.h"
#include "TestSupport.h"

namespace {

const char* const UserKey = "Software\\VarnelI686Package";
const char* const RegistrationKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VarnelI686Package";
const std::vector<std::string> InstalledFiles = {"UnInstall.exe", "Halvern.dll", "ComServer32.dll", "Readme.txt",
                                                 "Data\\Payload.bin"};

// build-package.sh's output folder, beside the programs' folder in the build tree.
std::string PackageFolder()
{
    const std::string programs = TestProgramFolder();
    return programs.substr(0, programs.find_last_of('\\')) + "\\package32";
}

void RemoveProjectState()
{
    DeleteRegistryTree(HKEY_CURRENT_USER, UserKey);
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, RegistrationKey);
    RemoveComServer32Class();
}

void ExpectInstalled(const std::string& folder)
{
    const std::string stage = PackageFolder() + "\\stage";
    for (const std::string& name : InstalledFiles) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(FileExists(folder + "\\" + name));
        EXPECT_TRUE(ReadWholeFile(stage + "\\" + name) == ReadWholeFile(folder + "\\" + name)) << "content differs";
    }
    EXPECT_EQ(folder, ReadRegistryString(HKEY_CURRENT_USER, UserKey, "InstallPath").value_or("(missing)"));
    EXPECT_EQ(42u, ReadRegistryDword(HKEY_CURRENT_USER, UserKey, "Count").value_or(0));
    EXPECT_EQ("Varnel i686 package", ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey, "DisplayName").value_or(""));
    EXPECT_EQ(Quoted(folder + "\\UnInstall.exe"),
              ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey, "UninstallString").value_or(""));
}

void ExpectComServerInstalled(const std::string& folder)
{
    const std::string server = folder + "\\ComServer32.dll";
    EXPECT_EQ(server, ReadRegistryString(HKEY_CLASSES_ROOT, ComServer32ServerKey, "").value_or("(missing)"));
    {
        ComApartment com;
        EXPECT_EQ(S_OK, CreateComServer32Object());
    }
    ASSERT_EQ(nullptr, GetModuleHandleA(server.c_str())) << "COM kept the server loaded; it could not be removed";
}

void ExpectUninstalled(const std::string& folder)
{
    for (const char* name : {"Readme.txt", "Halvern.dll", "ComServer32.dll", "UnInstall.xml"})
        EXPECT_FALSE(FileExists(folder + "\\" + name)) << name;
    EXPECT_FALSE(DirectoryExists(folder + "\\Data"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ComServer32ClassKey));
}

// The case starts without the project's keys and its COM class, and leaves none, whether it
// passes or not.
class Package : public ::testing::Test {
protected:
    void SetUp() override { RemoveProjectState(); }
    void TearDown() override { RemoveProjectState(); }
};

}  // namespace

TEST_F(Package, InstallsIntoTheTypedFolderAndUninstallsCompletely)
{
    ScratchFolder scratch;
    const std::string typed = scratch / "Typed Folder";

    // The answer at the folder prompt, then return at the closing prompt.
    const TProgramRun install = RunProgram(Quoted(PackageFolder() + "\\VarnelI686Setup.exe"), typed + "\r\n\r\n");
    EXPECT_EQ(0u, install.ExitCode) << install.Output << install.ErrorOutput;
    EXPECT_NE(std::string::npos, install.Output.find("Installation path: " + typed + "\r\n")) << install.Output;
    ExpectInstalled(typed);
    ExpectComServerInstalled(typed);

    const TProgramRun uninstall = RunProgram(Quoted(typed + "\\UnInstall.exe"), "\r\n");
    EXPECT_EQ(0u, uninstall.ExitCode) << uninstall.Output << uninstall.ErrorOutput;
    ExpectUninstalled(typed);
}

// The 32-bit Install.exe checks the data file beside it and installs from it in place.
TEST_F(Package, InstallsFromItsDataFile)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "Data Folder";

    const std::string package = PackageFolder() + "\\VarnelI686DataSetup.exe";
    ASSERT_TRUE(FileExists(PackageFolder() + "\\VarnelI686DataSetup.vnd"));
    const TProgramRun install = RunProgram(Quoted(package) + " " + Quoted(folder) + " /S", "");
    EXPECT_EQ(0u, install.ExitCode) << install.Output << install.ErrorOutput;
    EXPECT_NE(std::string::npos, install.Output.find("Checking the data file " + PackageFolder() +
                                                     "\\VarnelI686DataSetup.vnd\r\n")) << install.Output;
    ExpectInstalled(folder);

    const TProgramRun uninstall = RunProgram(Quoted(folder + "\\UnInstall.exe") + " /S", "");
    EXPECT_EQ(0u, uninstall.ExitCode) << uninstall.Output << uninstall.ErrorOutput;
    ExpectUninstalled(folder);
}
