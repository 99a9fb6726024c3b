// Files held open by another program through real packages: an install writes the new version
// beside the held file and schedules it for the next restart, an uninstall schedules the held
// file's deletion; both end with 3010. A failed install takes its schedules back. The schedules
// are read from the registry value where Windows keeps them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../lib/HeldFile.h"
#include "FileSystem.h"
#include "PackageFixture.h"
#include "ProductFixture.h"

namespace {

const char* const SessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char* const PendingRenamesValue = "PendingFileRenameOperations";

// The scheduled operations as pairs (source, target) in the system's form; "" as target deletes.
std::vector<std::pair<std::string, std::string>> PendingOperations()
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::optional<RegValue> value = ReadRegistryValue(HKEY_LOCAL_MACHINE, SessionManagerKey, PendingRenamesValue);
    if (!value) return pairs;
    std::vector<std::string> strings;
    std::string current;
    for (char c : value->bytes) {
        if (c != '\0') {
            current += c;
            continue;
        }
        strings.push_back(current);
        current.clear();
    }
    for (size_t i = 0; i + 1 < strings.size(); i += 2) pairs.emplace_back(strings[i], strings[i + 1]);
    return pairs;
}

// The operations on files in Folder.
std::vector<std::pair<std::string, std::string>> PendingOperationsIn(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& operation : PendingOperations())
        if (operation.first.find(folder + "\\") != std::string::npos) found.push_back(operation);
    return found;
}

// Takes the test's operations out of the list again, so that nothing of it outlives the test;
// through the kit's own cancellation, which no other process's change to the list can cross.
void CancelPendingOperationsIn(const std::string& folder)
{
    const std::string systemPrefix = "\\??\\";
    for (const auto& operation : PendingOperationsIn(folder)) {
        const std::string& source = operation.first;
        CancelAtRestart(source.rfind(systemPrefix, 0) == 0 ? source.substr(systemPrefix.size()) : source);
    }
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

}  // namespace

TEST_F(E2eProduct, FilesInUseAreReplacedAndDeletedAtTheNextRestart)
{
    WriteSources();
    const std::string target = folder / "InUse";
    const std::string readme = target + "\\readme.txt";
    BuildPackage(StandardProject({target, 1}));
    ASSERT_EQ(0u, RunPackage("", "\r\n").ExitCode);
    CancelPendingOperationsIn(target);
    SetFileAttributesA(readme.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteWholeFile(readme, "the user's copy, open in an editor");

    {
        THeldFile held(readme);
        // A failed install takes its schedule back and leaves the held file alone.
        BuildPackage(StandardProject({target, 1}, "<cmd>exit=3</cmd>"));
        const TProgramRun failed = RunPackage("", "\r\n");
        EXPECT_EQ(1u, failed.ExitCode);
        EXPECT_NE(std::string::npos, failed.Output.find(Line("In use, replaced at the next restart: " + readme)))
            << failed.Output;
        EXPECT_NE(std::string::npos, failed.Output.find(Line("Rolling back: " + readme))) << failed.Output;
        EXPECT_TRUE(PendingOperationsIn(target).empty());
        EXPECT_FALSE(FileExists(readme + ".vnl-next"));

        // A successful one: 3010, the new version waits beside the held file.
        BuildPackage(StandardProject({target, 1}));
        const TProgramRun install = RunPackage("", "\r\n");
        std::string expected = StandardInstallOutput(target);
        const std::string path = Line("Installation path: " + target);
        expected.replace(expected.find(path) + path.size(), 0, Line("Upgrading the version installed in " + target));
        const std::string installing = Line("Installing: " + readme);
        expected.replace(expected.find(installing) + installing.size(), 0,
                         Line("In use, replaced at the next restart: " + readme));
        expected.replace(expected.find(Line("Success")) + Line("Success").size(), 0,
                         Line("Restart Windows to finish: files in use are replaced at the next restart"));
        EXPECT_EQ(expected, install.Output);
        EXPECT_EQ(3010u, install.ExitCode);
        EXPECT_TRUE(FileExists(readme + ".vnl-next"));
        EXPECT_EQ((Pairs{{"\\??\\" + readme + ".vnl-next", "!\\??\\" + readme}}), PendingOperationsIn(target));

        // The uninstall schedules the deletion of the held file and drops the waiting version.
        const TProgramRun uninstall = RunUninstaller(target);
        std::string expectedUninstall = StandardUninstallOutput(target);
        const std::string deleting = Line("Deleting: " + readme);
        expectedUninstall.replace(expectedUninstall.find(deleting), deleting.size(),
                                  Line("In use, deleted at the next restart: " + readme));
        expectedUninstall.replace(expectedUninstall.find(Line("Success: ")) + Line("Success: ").size(), 0,
                                  Line("Restart Windows to finish: files in use are removed at the next restart"));
        EXPECT_EQ(expectedUninstall, uninstall.Output);
        EXPECT_EQ(3010u, uninstall.ExitCode);
        EXPECT_EQ((Pairs{{"\\??\\" + readme, ""}}), PendingOperationsIn(target));
        EXPECT_FALSE(FileExists(readme + ".vnl-next"));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
    }
    CancelPendingOperationsIn(target);
    EXPECT_EQ("the user's copy, open in an editor", ReadWholeFile(readme));
}
