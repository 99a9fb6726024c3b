// A failed install through a real package: the run is rolled back, the console shows each step,
// and the machine is left as it was before the run.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "PackageFixture.h"
#include "PackageFormat.h"
#include "ProductFixture.h"

namespace {

// What a rollback has to bring back for a replaced file: its content, its date and its attribute
// bits. The fields are compared one by one, so a failed check names the part that was not
// restored.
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
    // DOS times count seconds in steps of two, so the even second 2 is stored without rounding.
    // The hidden attribute set next leaves the last write time as it is.
    SetFileDosDateTime(readme, PackageFormat::MakeDosDateTime(2001, 1, 1, 1, 1, 2));
    SetFileAttributesA(readme.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const FileSnapshot before = Snapshot(readme);
    const std::string earlierPath = "C:\\Earlier";
    // REG_SZ data includes its terminating zero, so the zero is added to the raw bytes by hand;
    // the check after the run compares the text without it.
    const RegValue earlierValue{REG_SZ, earlierPath + std::string(1, '\0')};
    ASSERT_NO_THROW(WriteRegistryValue(HKEY_CURRENT_USER, UserKey(), "InstallPath", earlierValue));
    // The standard project, whose program run at install fails.
    BuildPackage(StandardProject({target, 1}, "<cmd>exit=3</cmd>"));

    const TProgramRun install = RunPackage("", "\r\n");
    const std::string probe = QuotedIfBlank(target + "\\probe.exe") + " exit=3";
    const std::string userKey = "HKEY_CURRENT_USER\\Software\\" + Id();
    // Undo runs backwards through the install: the program, which can't be undone, then the
    // registry, then Data's file before its folder, then the main files from last to first. The
    // target folder and the user key have no line of their own because both existed before the
    // run; of the key, just the value InstallPath is put back.
    const std::string expected =
        StandardInstallSteps(target) + Line("Executing: " + probe) +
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
    EXPECT_EQ(earlierPath, ReadRegistryString(HKEY_CURRENT_USER, UserKey(), "InstallPath"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey() + "\\Settings"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
    ExpectOnlyPackageLeft();
}
