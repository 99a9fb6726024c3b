// The project file's conveniences end to end: a folder tree packed from one line, installed and
// uninstalled completely, and a UTF-8 project whose name reaches the list of installed programs
// as written.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PackageFixture.h"
#include "ProductFixture.h"

namespace {
// A tree of several levels: files at each one, a folder that is left out by a pattern and a
// file type that is excluded everywhere.
const std::vector<std::pair<std::string, std::string>> TreeFiles = {
    {"app.exe", "program"},
    {"readme.txt", "read me"},
    {"docs\\index.html", "<html>"},
    {"docs\\api\\calls.html", "calls"},
    {"docs\\api\\debug.pdb", "symbols"},
    {"docs\\api\\v1\\old.html", "old"},
    {"plugins\\one\\one.dll", "one"},
    {"cache\\x.tmp", "cache"},
};
}

TEST_F(E2eProduct, AFolderTreePackedFromOneLineInstallsAndUninstallsCompletely)
{
    const std::string tree = SourceFolder() + "\\app";
    for (const auto& file : TreeFiles) {
        const std::string path = tree + "\\" + file.first;
        std::filesystem::create_directories(path.substr(0, path.rfind('\\')));
        WriteWholeFile(path, file.second);
    }
    const std::string target = folder / "Tree App";
    const std::string project =
        "<qiv id=\"" + Id() + "\" name=\"" + Name() + "\" instpath=\"" + target + "\" instpathedit=\"1\" uninstall=\"1\">\r\n"
        "<group name=\"App\" path=\"[Install Path]\" source=\"app\" exclude=\"*.pdb;cache\" filedeletion=\"1\" dirdeletion=\"1\">"
        "<file source=\"" + BuiltProgram("UnInstall.exe") + "\">UnInstall.exe</file></group>\r\n"
        "</qiv>\r\n";
    const std::string projectFile = SourceFolder() + "\\project.xml";
    WriteWholeFile(projectFile, project);
    const TProgramRun build = RunProgram(Quoted(BuiltProgram("pkgbuild.exe")) + " build " + Quoted(projectFile) +
                                         " --stub " + Quoted(BuiltProgram("Install.exe")) + " --library " +
                                         Quoted(BuiltProgram("Varnel.dll")) + " --out " + Quoted(PackageFile()));
    ASSERT_EQ(0u, build.ExitCode) << build.ErrorOutput;

    const TProgramRun install = RunPackage("", "\r\n");
    ASSERT_EQ(0u, install.ExitCode) << install.Output;
    EXPECT_EQ((std::vector<std::string>{"UnInstall.exe", "UnInstall.xml", "Varnel.dll", "app.exe", "docs", "plugins",
                                        "readme.txt"}),
              FolderEntries(target));
    EXPECT_EQ((std::vector<std::string>{"api", "index.html"}), FolderEntries(target + "\\docs"));
    EXPECT_EQ((std::vector<std::string>{"calls.html", "v1"}), FolderEntries(target + "\\docs\\api"));
    EXPECT_EQ("old", ReadWholeFile(target + "\\docs\\api\\v1\\old.html"));
    EXPECT_EQ("one", ReadWholeFile(target + "\\plugins\\one\\one.dll"));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesA((target + "\\app.exe").c_str()));

    const TProgramRun uninstall = RunUninstaller(target);
    EXPECT_EQ(0u, uninstall.ExitCode) << uninstall.Output;
    // Each folder's group came before its parent's, so each was empty when its turn came.
    EXPECT_NE(std::string::npos, uninstall.Output.find("Removing empty folder " + target + "\\docs\\api\\v1\r\n"))
        << uninstall.Output;
    EXPECT_FALSE(DirectoryExists(target));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
}

TEST_F(E2eProduct, AUtf8ProjectNameIsShownAsWrittenInTheListOfInstalledPrograms)
{
    // The engine writes the name through the ANSI registry calls, so it reads back as written
    // only where the ANSI code page is the script's.
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    const std::string target = folder / "Named App";
    const std::string project =
        "\xEF\xBB\xBF<qiv id=\"" + Id() + "\" name=\"M\xC3\xBCller \xC3\x89" "dition\" instpath=\"" + target +
        "\" instpathedit=\"1\" uninstall=\"1\">\r\n"
        "<group path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\">"
        "<file source=\"" + BuiltProgram("UnInstall.exe") + "\">UnInstall.exe</file></group>\r\n"
        "</qiv>\r\n";
    BuildPackage(project);

    const TProgramRun install = RunPackage("", "\r\n");
    ASSERT_EQ(0u, install.ExitCode) << install.Output;
    WCHAR name[64] = {};
    DWORD size = sizeof name;
    const std::string key = RegistrationKey();
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_LOCAL_MACHINE, std::wstring(key.begin(), key.end()).c_str(), L"DisplayName",
                                          RRF_RT_REG_SZ, nullptr, name, &size));
    EXPECT_EQ(std::wstring(L"M\u00FCller \u00C9dition"), std::wstring(name));

    EXPECT_EQ(0u, RunUninstaller(target).ExitCode);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
}
