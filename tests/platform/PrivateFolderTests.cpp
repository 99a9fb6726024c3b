// Private folders under the temporary folder: those of runs that ended without removing them (a
// killed install, an uninstaller's copy) are removed by the next one that makes a folder, while
// a folder whose owner still holds its lock stays.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "Path.h"
#include "PrivateFolder.h"
#include "TemporaryFolder.h"
#include "TestSupport.h"

namespace {
using Names = std::vector<std::string>;

class PrivateFolderSweep : public ::testing::Test {
protected:
    std::string Temporary() const { return folder / "tmp"; }

    // A folder as a run that ended left it: its files, with or without its lock.
    std::string Leave(const std::string& name, const Names& files)
    {
        const std::string path = Temporary() + "\\" + name;
        CreateDirectoryA(path.c_str(), nullptr);
        for (const std::string& file : files) WriteWholeFile(path + "\\" + file, "left");
        return path;
    }

    static std::string NameOf(const TPrivateFolder& privateFolder)
    {
        const std::string& path = privateFolder.Path();
        return ExtractFileName(path.substr(0, path.size() - 1));
    }

    ScratchFolder folder;
    TTemporaryFolderOverride temporary{folder / "tmp"};
};
}

TEST_F(PrivateFolderSweep, FoldersOfEndedRunsGoThoseInUseAndOthersStay)
{
    // What killed runs left: with the lock nobody holds any more, and without one.
    Leave("vnl0123456789abcdef", {"Owner.lock", "Varnel.dll", "Install.xml", "UnInstall.xml"});
    Leave("vnlfedcba9876543210", {"Install.xml"});
    // Not the kit's: other names, upper-case digits, a file of a private folder's name.
    Leave("vnl0123", {"mine.txt"});
    Leave("vnl0123456789ABCDEX", {"mine.txt"});
    Leave("other", {"Owner.lock"});
    WriteWholeFile(Temporary() + "\\vnl00112233445566ff", "a file");
    // In use: a folder whose maker still runs, and one handed over to a process that holds it.
    const TPrivateFolder live;
    WriteWholeFile(live.Path() + "Varnel.dll", "in use");
    auto handed = std::make_unique<TPrivateFolder>();
    const std::string handedName = NameOf(*handed);
    const UniqueFile hold = HoldPrivateFolder(handed->Path());
    ASSERT_TRUE(hold);
    handed->Release();
    handed.reset();

    const TPrivateFolder next;
    Names expected = {"other", "vnl0123", "vnl00112233445566ff", "vnl0123456789ABCDEX", NameOf(live), handedName,
                      NameOf(next)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, FolderEntries(Temporary()));
    EXPECT_EQ((Names{"Owner.lock", "Varnel.dll"}), FolderEntries(live.Path()));
    EXPECT_EQ(Names{"Owner.lock"}, FolderEntries(Temporary() + "\\" + handedName));
}

TEST_F(PrivateFolderSweep, FolderLeftByItsOwnerGoesWithTheNextOne)
{
    auto first = std::make_unique<TPrivateFolder>();
    const std::string firstPath = first->Path();
    WriteWholeFile(firstPath + "Install.xml", "data");
    first->Release();  // as a killed process leaves it: nobody removes it, nobody holds its lock
    first.reset();
    ASSERT_TRUE(DirectoryExists(firstPath));

    const TPrivateFolder second;
    EXPECT_FALSE(DirectoryExists(firstPath));
    EXPECT_TRUE(DirectoryExists(second.Path()));
}
