#include <gtest/gtest.h>

#include <windows.h>

#include "DynamicLibrary.h"
#include "TestSupport.h"

// Install.exe limits the DLL search to the system folder; a plug-in loaded from the installation
// folder must still find the DLLs that lie beside it.
TEST(DynamicLibrary, FindsTheLibrarysOwnDependenciesUnderARestrictedSearch)
{
    ScratchFolder scratch;
    for (const char* name : {"DependentLib.dll", "SiblingLib.dll"})
        ASSERT_TRUE(CopyFileA((TestProgramFolder() + "\\" + name).c_str(), (scratch / name).c_str(), FALSE));
    ASSERT_TRUE(SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32));

    const UniqueModule plain(LoadLibraryA((scratch / "DependentLib.dll").c_str()));
    EXPECT_EQ(plain.get(), nullptr) << "the restricted search should not find the sibling by itself";

    UniqueModule library = LoadDynamicLibrary(scratch / "DependentLib.dll");
    ASSERT_TRUE(library);
    auto dependentValue = reinterpret_cast<int (*)()>(FindExport(library.get(), "DependentValue"));
    ASSERT_NE(dependentValue, nullptr);
    EXPECT_EQ(dependentValue(), 43);
}

TEST(DynamicLibrary, MissingFileOrRelativeNameGivesAnEmptyOwner)
{
    ScratchFolder scratch;
    EXPECT_FALSE(LoadDynamicLibrary(scratch / "missing.dll"));
    EXPECT_FALSE(LoadDynamicLibrary("no-such-library-anywhere.dll"));
    WriteWholeFile(scratch / "text.dll", "not a library");
    EXPECT_FALSE(LoadDynamicLibrary(scratch / "text.dll"));

    // A name that the current folder would complete is refused even when the file is there: the
    // current folder may be one where anybody can put files.
    ASSERT_TRUE(CopyFileA((TestProgramFolder() + "\\SiblingLib.dll").c_str(), (scratch / "SiblingLib.dll").c_str(), FALSE));
    char current[MAX_PATH];
    const std::string previous(current, GetCurrentDirectoryA(MAX_PATH, current));
    ASSERT_TRUE(SetCurrentDirectoryA(scratch.Path().c_str()));
    for (const char* relative : {"SiblingLib.dll", ".\\SiblingLib.dll"}) EXPECT_FALSE(LoadDynamicLibrary(relative)) << relative;
    SetCurrentDirectoryA(previous.c_str());
}
