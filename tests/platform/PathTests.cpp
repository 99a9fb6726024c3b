// Path texts taken apart as the front ends and the engine take them: no file system is asked.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Path.h"

TEST(Path, ExtractFolderKeepsEverythingUpToTheLastBackslash)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\Downloads\\Install.exe", "C:\\Downloads\\"},
        {"C:\\Install.exe", "C:\\"},
        {"\\\\server\\share\\Install.exe", "\\\\server\\share\\"},
        {"C:\\Downloads\\", "C:\\Downloads\\"},
        {"Install.exe", "Install.exe"},
        {"C:Install.exe", "C:Install.exe"},
        {"", ""},
    };
    for (const auto& [path, folder] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(folder, ExtractFolder(path));
    }
}

// A drive letter with a separator, or a server with a share: anything else depends on the
// current folder or drive.
TEST(Path, FullPathsNameTheirDriveOrShare)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"C:\\", true},
        {"c:\\App", true},
        {"c:\\Program Files\\App", true},
        {"C:/App", true},
        {"D:/Apps", true},
        {"\\\\server\\share", true},
        {"\\\\server\\share\\App", true},
        {"//server/share/App", true},
        {"\\\\?\\C:\\App", true},
        {"", false},
        {"App", false},
        {"App\\Sub", false},
        {".\\App", false},
        {"..\\App", false},
        {"C:", false},
        {"C:App", false},
        {"\\App", false},
        {"/App", false},
        {"\\\\", false},
        {"\\\\server", false},
        {"\\\\server\\", false},
        {"\\\\\\server", false},
        {"\\\\\\share\\x", false},
        {"1:\\App", false},
        {" C:\\App", false},
    };
    for (const auto& [path, full] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(full, IsFullPath(path));
    }
}
