// A failed install through a real package: the run is rolled back, the console shows each step,
// and the machine is left as it was before the run.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "PackageFixture.h"
#include "ProductFixture.h"

namespace {
std::string Line(const std::string& text) { return text + "\r\n"; }

struct FileSnapshot {
    std::string Bytes;
    int32_t Date;
    DWORD Attributes;
};

FileSnapshot Snapshot(const std::string& path)
{
    return {ReadWholeFile(path), FileDosDateTime(path), GetFileAttributesA(path.c_str())};
}
}

TEST_F(E2eProduct, FailedInstallLeavesTheMachineAsItWas)
{
    WriteSources();
    const std::string target = folder / "Rolled Back";
    CreateDirectoryA(target.c_str(), nullptr);
    const std::string readme = target + "\\readme.txt";
    WriteWholeFile(readme, "the readme of an earlier version");
    SetFileLocalTime(readme, 2001, 1, 1, 1, 1, 2);
    SetFileAttributesA(readme.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const FileSnapshot before = Snapshot(readme);
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, UserKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    const std::string earlierPath = "C:\\Earlier";
    RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(earlierPath.c_str()),
                   static_cast<DWORD>(earlierPath.size() + 1));
    RegCloseKey(key);

    const std::string project =
        "<qiv id=\"" + Id() + "\" name=\"" + Name() + "\" instpath=\"" + target + "\" instpathedit=\"1\" uninstall=\"1\">\r\n"
        "<group name=\"Main\" path=\"[Install Path]\">\r\n"
        "<file source=\"" + BuiltProgram("UnInstall.exe") + "\">UnInstall.exe</file>\r\n"
        "<file source=\"" + BuiltProgram("probe.exe") + "\">probe.exe</file>\r\n"
        "<file source=\"readme.txt\">readme.txt</file>\r\n"
        "</group>\r\n"
        "<group name=\"Data\" path=\"[Install Path]\\Data\">\r\n"
        "<file source=\"data\\table.bin\">table.bin</file>\r\n"
        "</group>\r\n"
        "<regrootkey hkey=\"-2147483647\">\r\n"
        "<regkey name=\"Software\">\r\n"
        "<regkey name=\"" + Id() + "\">\r\n"
        "<regdata name=\"InstallPath\" type=\"1\" expmacros=\"1\">[Install Path]</regdata>\r\n"
        "<regkey name=\"Settings\">\r\n"
        "<regdata name=\"Count\" type=\"3\">42</regdata>\r\n"
        "</regkey>\r\n"
        "</regkey>\r\n"
        "</regkey>\r\n"
        "</regrootkey>\r\n"
        "<run path=\"[Install Path]\">probe.exe<cmd>exit=3</cmd></run>\r\n"
        "</qiv>\r\n";
    BuildPackage(project);

    const TProgramRun install = RunPackage("", "\r\n");
    const std::string probe = QuotedIfBlank(target + "\\probe.exe") + " exit=3";
    const std::string userKey = "HKEY_CURRENT_USER\\Software\\" + Id();
    const std::string expected =
        InstallBanner + Line("Project name: " + Name()) + Line("Installation path: " + target) +
        Line("Group: Main on " + target) + Line("Installing: " + target + "\\UnInstall.exe") +
        Line("Installing: " + target + "\\probe.exe") + Line("Installing: " + readme) +
        Line("Group: Data on " + target + "\\Data") + Line("Installing: " + target + "\\Data\\table.bin") +
        Line("  Reg key: \\Software") + Line("  Reg key: \\Software\\" + Id()) +
        Line("  Reg key: \\Software\\" + Id() + "\\Settings") + Line("Executing: " + probe) +
        Line("Cannot undo: " + probe) + Line("Rolling back: " + userKey + "\\Settings") +
        Line("Rolling back: " + userKey + ", value InstallPath") +
        Line("Rolling back: " + target + "\\Data\\table.bin") + Line("Rolling back: " + target + "\\Data") +
        Line("Rolling back: " + readme) + Line("Rolling back: " + target + "\\probe.exe") +
        Line("Rolling back: " + target + "\\UnInstall.exe") + Line("Install failed: Execution failed") + ClosingPrompt;
    EXPECT_EQ(expected, install.Output);
    EXPECT_EQ("", install.ErrorOutput);

    // Only what was there before the run is left.
    const FileSnapshot after = Snapshot(readme);
    EXPECT_EQ(before.Bytes, after.Bytes);
    EXPECT_EQ(before.Date, after.Date);
    EXPECT_EQ(before.Attributes, after.Attributes);
    EXPECT_FALSE(FileExists(target + "\\UnInstall.exe"));
    EXPECT_FALSE(FileExists(target + "\\probe.exe"));
    EXPECT_FALSE(DirectoryExists(target + "\\Data"));
    EXPECT_FALSE(FileExists(target + "\\UnInstall.xml"));
    EXPECT_FALSE(FileExists(target + "\\Varnel.dll"));
    EXPECT_FALSE(FileExists(target + "\\readme.txt.vnl-old"));
    EXPECT_EQ(earlierPath, RegistryString(HKEY_CURRENT_USER, UserKey(), "InstallPath"));
    EXPECT_FALSE(RegistryKeyPresent(HKEY_CURRENT_USER, UserKey() + "\\Settings"));
    EXPECT_FALSE(RegistryKeyPresent(HKEY_LOCAL_MACHINE, RegistrationKey()));
    ExpectOnlyPackageLeft();
}
