// Folders that no product owns, judged by their resolved form.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPathMacros.h"
#include "UProtectedFolders.h"

namespace {

// The call fills the buffer and returns the length without the terminating null; both are done
// before the string is built from them.
std::string WindowsDirectory()
{
    char buffer[MAX_PATH + 1] = {};
    return std::string(buffer, GetWindowsDirectoryA(buffer, MAX_PATH));
}

// The 8.3 form of an existing folder, or the folder itself when it has none.
std::string ShortName(const std::string& folder)
{
    char buffer[MAX_PATH + 1] = {};
    // The call returns 0 on failure and the needed size when the buffer is too small. Either way
    // the long form is used instead.
    const DWORD length = GetShortPathNameA(folder.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : folder;
}

// Only S_OK counts. A folder that is valid but does not exist gives S_FALSE and so an empty
// string, which the test catches before it judges the folder.
std::string ShellFolder(int id)
{
    char path[MAX_PATH + 1] = {};
    return SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK ? path : "";
}

// The library's macro table, as the engine has it while it runs.
class ProtectedFolders : public ::testing::Test {
protected:
    // The tests below expand macros through the global pointer, so the table has to exist before
    // each body runs. Freeing it afterwards leaves the pointer null for the next test.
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
    const std::string windows = WindowsDirectory();
    // The same few folders come back in many spellings, because a comparison of plain text would
    // miss them: windows + "\\.." is the root of the drive, and a short name such as PROGRA~1 is
    // Program Files.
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
        // An empty entry means that Windows named no such folder, so there would be nothing to
        // judge.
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

namespace {

// Asks by known-folder id, which reaches folders such as Downloads and LocalLow that have no
// CSIDL. A failure gives an empty string, which the test below asserts against.
std::string KnownFolder(const KNOWNFOLDERID& id)
{
    wchar_t* wide = nullptr;
    std::string path;
    // KF_FLAG_DONT_VERIFY returns the path even when the folder has not been created, so the test
    // does not depend on how far the profile has been used.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &wide)) && wide) {
        char narrow[MAX_PATH * 2] = {};
        // The length -1 makes the conversion include the terminating null, so narrow can be
        // assigned as a C string. The ANSI code page matches the narrow paths used in the rest of
        // the tests.
        WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
        path = narrow;
    }
    // The caller has to free the text whether or not the call succeeded; CoTaskMemFree accepts
    // null.
    CoTaskMemFree(wide);
    return path;
}

// Cuts at the last backslash, so "C:\\Users\\Me\\AppData\\Roaming" gives "C:\\Users\\Me\\AppData".
// An empty path stays empty and so still trips the assertion in the test.
std::string Parent(const std::string& path)
{
    return path.substr(0, path.find_last_of('\\'));
}

}  // namespace

// Not a hand list: every folder the system's known-folder list names, and the folders above
// them, such as AppData above Roaming, Local and LocalLow.
TEST_F(ProtectedFolders, KnownFoldersAndTheFoldersAboveThemAreNobodys)
{
    // AppData is reached as the parent of two folders, since Roaming and LocalLow can be
    // redirected separately.
    const std::vector<std::string> unowned = {
        KnownFolder(FOLDERID_Downloads), KnownFolder(FOLDERID_SavedGames), KnownFolder(FOLDERID_Links),
        KnownFolder(FOLDERID_LocalAppDataLow), Parent(KnownFolder(FOLDERID_RoamingAppData)),
        Parent(KnownFolder(FOLDERID_LocalAppDataLow)), KnownFolder(FOLDERID_Public),
        KnownFolder(FOLDERID_ProgramData), WindowsDirectory() + "\\Temp",
    };
    for (const std::string& folder : unowned) {
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(IsUnownedFolder(folder)) << folder;
    }
    // Protection ends at the folder itself: one level below Downloads and two levels below
    // LocalLow a folder can belong to a product.
    for (const std::string& folder : {KnownFolder(FOLDERID_Downloads) + "\\Vendor",
                                      KnownFolder(FOLDERID_LocalAppDataLow) + "\\Vendor\\Cache"})
        EXPECT_FALSE(IsUnownedFolder(folder)) << folder;
}
