// Packages for one user, end to end: built by the package builder program, installed and
// uninstalled by running Install.exe and UnInstall.exe, without administrator rights asked for.
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "PackageFixture.h"
#include "ProductFixture.h"
#include "ShellLink.h"
#include "UniqueHandle.h"

namespace {

// The program's manifest as Windows reads it.
std::string ManifestOf(const std::string& program)
{
    // Loading as a data file maps the program without running any of its code. The bytes
    // LockResource returns live only as long as the module, so they are copied into the string
    // before the handle is released on return.
    const UniqueModule module(LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    HRSRC resource = module ? FindResourceA(module.get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)) : nullptr;
    // This covers both a program that cannot be loaded and one without the resource. The marker
    // contains none of the levels the tests search for, so a check for a level fails and prints
    // it.
    if (resource == nullptr) return "<absent>";
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module.get(), resource)));
    return std::string(bytes, SizeofResource(module.get(), resource));
}

// Relative to a root key, and ending in a backslash so that the product's id can be appended
// directly.
const char* const UninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class UserPackage : public E2eProduct {
protected:
    // Creating a shortcut tells the shell, which under Wine starts the desktop process when none
    // runs. Started by the installer, it would hold the installer's output pipe open until every
    // process ends, this test's own included, which waits for that pipe: the test starts it.
    UserPackage() { GetDesktopWindow(); }
    // Removes the entry under the current user however the test ended, for example when the
    // install passed and the uninstall failed.
    ~UserPackage() override { DeleteRegistryTree(HKEY_CURRENT_USER, UninstallRoot + Id()); }

    // rootParams lands inside the opening tag straight after uninstall="1", so it must begin with
    // a blank: " peruser=\"1\"" gives uninstall="1" peruser="1">. The elements in more follow the
    // shortcut as children of the root.
    std::string Project(const std::string& rootParams, const std::string& more = "") const
    {
        return "<qiv id=\"" + Id() + "\" name=\"" + Name() + "\" instpathedit=\"1\" uninstall=\"1\"" + rootParams +
               ">\r\n"
               "<group name=\"Main\" path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\">\r\n"
               "<file source=\"" + BuiltProgram("UnInstall.exe") + "\">UnInstall.exe</file>\r\n"
               "<file source=\"readme.txt\">readme.txt</file>\r\n"
               "</group>\r\n"
               "<shortcut path=\"[Programs Menu]\\" + Name() + "\" target=\"[Install Path]\\readme.txt\" "
               "workdir=\"[Install Path]\">Read me</shortcut>\r\n" + more + "</qiv>\r\n";
    }

    // Overwrites project.xml on each call, so one test can build several packages in turn. The
    // exit code is left to the caller, because one test expects the build to be refused.
    TProgramRun Build(const std::string& project, const std::string& package)
    {
        const std::string projectFile = SourceFolder() + "\\project.xml";
        WriteWholeFile(projectFile, project);
        return RunProgram(Quoted(BuiltProgram("pkgbuild.exe")) + " build " + Quoted(projectFile) + " --stub " +
                          Quoted(BuiltProgram("Install.exe")) + " --library " + Quoted(BuiltProgram("Varnel.dll")) +
                          " --out " + Quoted(package));
    }
};

}  // namespace

TEST_F(UserPackage, AsksNoElevationAndInstallsIntoTheUsersOwnPlaces)
{
    WriteSources();
    // The same project without peruser is the control: it shows that the manifest level follows
    // from that one attribute and not from the stub.
    const TProgramRun machine = Build(Project(""), PackageFolder() + "\\Machine.exe");
    ASSERT_EQ(0u, machine.ExitCode) << machine.ErrorOutput;
    EXPECT_NE(std::string::npos, ManifestOf(PackageFolder() + "\\Machine.exe").find("level=\"requireAdministrator\""));
    DeleteFileA((PackageFolder() + "\\Machine.exe").c_str());

    const TProgramRun build = Build(Project(" peruser=\"1\""), PackageFile());
    ASSERT_EQ(0u, build.ExitCode) << build.ErrorOutput;
    const std::string manifest = ManifestOf(PackageFile());
    EXPECT_NE(std::string::npos, manifest.find("level=\"asInvoker\"")) << manifest;
    EXPECT_EQ(std::string::npos, manifest.find("requireAdministrator")) << manifest;

    const TProgramRun install = RunPackage("", "");
    ASSERT_EQ(0u, install.ExitCode) << install.Output;
    // The project names no installation path, so this is the default for a package for one user.
    // The folder is called after the id, whereas the menu folder further down uses the name.
    const std::string target = KnownFolderOf(FOLDERID_LocalAppData) + "\\Programs\\" + Id();
    EXPECT_NE(std::string::npos, install.Output.find(Line("Installation path: " + target))) << install.Output;
    EXPECT_TRUE(FileExists(target + "\\readme.txt"));
    // The uninstaller the entry starts asks for no elevation either; the kit's own copy still does.
    EXPECT_NE(std::string::npos, ManifestOf(target + "\\UnInstall.exe").find("level=\"asInvoker\""));
    EXPECT_NE(std::string::npos, ManifestOf(BuiltProgram("UnInstall.exe")).find("level=\"requireAdministrator\""));
    EXPECT_EQ(QuotedIfBlank(target + "\\UnInstall.exe"),
              ReadRegistryString(HKEY_CURRENT_USER, UninstallRoot + Id(), "UninstallString"));
    // With no administrator rights the registration must stay out of the machine's part of the
    // registry.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
    const std::string menu = KnownFolderOf(FOLDERID_Programs) + "\\" + Name();
    TShellLink link;
    // An assertion, because the two checks after it read the link this call fills in.
    ASSERT_TRUE(LoadShellLink(menu + "\\Read me.lnk", link));
    EXPECT_EQ(target + "\\readme.txt", link.Target);
    EXPECT_EQ(target, link.WorkingFolder);

    const TProgramRun uninstall = RunUninstaller(target);
    EXPECT_EQ(0u, uninstall.ExitCode) << uninstall.Output;
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UninstallRoot + Id()));
    // The product's own menu folder goes, but the Programs folder above it belongs to the user and
    // must survive even if the product's was the only entry.
    EXPECT_FALSE(DirectoryExists(menu));
    EXPECT_TRUE(DirectoryExists(KnownFolderOf(FOLDERID_Programs)));
    // This folder also held UnInstall.exe, so the uninstall has to get rid of its own program as
    // well.
    EXPECT_FALSE(DirectoryExists(target));
}

TEST_F(UserPackage, CheckRefusesWhatNeedsAdministratorRights)
{
    WriteSources();
    // The hkey attribute is the root key's handle as a signed 32-bit number: HKEY_LOCAL_MACHINE is
    // 0x80000002, and 0x80000002 minus 2^32 is -2147483646.
    const std::string machineKey = "<regrootkey hkey=\"-2147483646\"><regkey name=\"Software\\" + Id() +
                                   "\"></regkey></regrootkey>\r\n";
    const TProgramRun build = Build(Project(" peruser=\"1\"", machineKey), PackageFile());
    EXPECT_EQ(1u, build.ExitCode);
    EXPECT_NE(std::string::npos,
              build.ErrorOutput.find("error: <regrootkey>: a package for one user (peruser) has no administrator "
                                     "rights, which HKEY_LOCAL_MACHINE needs"))
        << build.ErrorOutput;
    // A refused build must leave no package behind that someone could start.
    EXPECT_FALSE(FileExists(PackageFile()));
}
