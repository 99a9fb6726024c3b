// Folders that no product owns, judged by their resolved form, and the registry keys that every
// product shares.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPathMacros.h"
#include "UProtectedFolders.h"
#include "USharedRegistryKeys.h"

namespace {

std::string WindowsFolder()
{
    char buffer[MAX_PATH + 1] = {};
    return std::string(buffer, GetWindowsDirectoryA(buffer, MAX_PATH));
}

// The 8.3 form of an existing folder, or the folder itself when it has none.
std::string ShortName(const std::string& folder)
{
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetShortPathNameA(folder.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : folder;
}

std::string ShellFolder(int id)
{
    char path[MAX_PATH + 1] = {};
    return SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK ? path : "";
}

// The library's macro table, as the engine has it while it runs.
class ProtectedFolders : public ::testing::Test {
protected:
    void SetUp() override { CreatePathMacros(); }
    void TearDown() override { FreePathMacros(); }
};

}  // namespace

TEST_F(ProtectedFolders, NormalisedFormResolvesTheSpelling)
{
    struct Case { std::string folder; std::string normalised; };
    const std::vector<Case> cases = {
        {"C:\\App", "C:\\App"},
        {"C:\\App\\", "C:\\App"},
        {"C:/App/Sub", "C:\\App\\Sub"},
        {"C:\\\\App\\\\\\Sub\\\\", "C:\\App\\Sub"},
        {"C:\\App\\.\\Sub\\..", "C:\\App"},
        {"C:\\App\\Sub\\..\\..\\..", "C:\\"},
        {"D:\\.", "D:\\"},
        {"C:\\App. \\Sub..", "C:\\App\\Sub"},
        {"\\\\?\\C:\\App\\", "C:\\App"},
        {"\\\\?\\UNC\\server\\share\\App", "\\\\server\\share\\App"},
        {"\\\\server\\share\\App\\..", "\\\\server\\share"},
        {"//server/share/App", "\\\\server\\share\\App"},
        {"", ""},
        {"App", ""},
        {"C:App", ""},
        {"\\App", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalisedFolder(c.folder), c.normalised) << c.folder;
}

TEST_F(ProtectedFolders, RootsAndSystemFoldersAreNobodysWhateverTheSpelling)
{
    const std::string windows = WindowsFolder();
    const std::vector<std::string> unowned = {
        "C:\\", "C:", "D:\\.", "d:\\", "C:\\x\\..", "C:/x/..", "C://", "C:\\\\.", "C:\\x\\..\\\\.\\",
        windows, windows + "\\", windows + "\\..", windows + "\\System32\\..", windows + "/.",
        windows + "\\system32", windows + "\\SYSTEM32\\", windows + "\\.\\system32\\.",
        PathMacros->ExpandMacros("[Program Files]"), PathMacros->ExpandMacros("[Program Files]\\Common Files\\"),
        PathMacros->ExpandMacros("[Windows]\\..\\Program Files"),
        "\\\\server\\share", "\\\\server\\share\\x\\..", "\\\\?\\C:\\", "\\\\?\\UNC\\server\\share",
        ShellFolder(CSIDL_PROFILE), ShellFolder(CSIDL_PROFILE) + "\\..", ShellFolder(CSIDL_PERSONAL),
        ShellFolder(CSIDL_APPDATA), ShellFolder(CSIDL_LOCAL_APPDATA), ShellFolder(CSIDL_DESKTOPDIRECTORY),
        ShellFolder(CSIDL_COMMON_APPDATA), ShellFolder(CSIDL_PROGRAMS),
        ShortName(ShellFolder(CSIDL_PROGRAM_FILES)), ShortName(ShellFolder(CSIDL_PROGRAM_FILES_COMMON)),
    };
    for (const std::string& folder : unowned) {
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(IsUnownedFolder(folder)) << folder;
    }
    // Their subfolders are products' folders like any other.
    const std::vector<std::string> owned = {
        "C:\\App", "C:/App", "C:\\x\\..\\App", "D:\\Tools\\App\\.", windows + "\\App",
        windows + "\\system32\\App", PathMacros->ExpandMacros("[Program Files]\\Demo"),
        PathMacros->ExpandMacros("[Program Files]\\Common Files\\Vendor"), "\\\\server\\share\\App",
        ShellFolder(CSIDL_APPDATA) + "\\Vendor", ShellFolder(CSIDL_PROFILE) + "\\Tools",
    };
    for (const std::string& folder : owned)
        EXPECT_FALSE(IsUnownedFolder(folder)) << folder;
}

TEST(SharedRegistryKeys, TheSharedKeysAndEveryKeyAboveThemInAnySpelling)
{
    struct Case { std::string path; bool perUserRoot; bool shared; };
    const std::vector<Case> cases = {
        {"", false, true},
        {"\\", false, true},
        {"\\\\", false, true},
        {"\\Software", false, true},
        {"software", false, true},
        {"\\SOFTWARE\\", false, true},
        {"\\\\Software\\\\Classes\\\\", false, true},
        {"\\Software\\Microsoft", false, true},
        {"\\Software\\Wow6432Node", false, true},
        {"\\Software\\Wow6432Node\\Microsoft", false, true},
        {"\\Software\\Policies", false, true},
        {"\\System", false, true},
        {"\\Control Panel", false, true},
        {"\\environment", false, true},
        {"\\Software\\Vendor", false, false},
        {"\\Software\\Classes\\.varnel", false, false},
        {"\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo", false, false},
        {"\\Control Panel\\Vendor", false, false},
        {"\\Softwarex", false, false},
        {"\\Software \\Classes", false, false},
        {"\\S-1-5-21-1000", true, true},
        {"\\.DEFAULT\\Software", true, true},
        {"\\S-1-5-21-1000\\Environment\\", true, true},
        {"\\S-1-5-21-1000\\Software\\Vendor", true, false},
        {"\\Software\\Vendor", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSharedRegistryKey(c.path, c.perUserRoot), c.shared) << c.path << (c.perUserRoot ? " (users)" : "");
}
