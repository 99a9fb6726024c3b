// End-to-end tests of the whole product: a package built by the package builder from the built
// Install.exe, Varnel.dll and UnInstall.exe, installed and uninstalled by running the programs
// as a user does, with piped console input.
//
// Every test works in a scratch folder of its own and under registry keys named after the test
// (HKCU\Software\VarnelE2e.<test> for the script's entries, the uninstall registration
// VarnelE2e.<test> under HKLM); the fixture removes both keys before and after the test.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "FileTimes.h"
#include "ProgramRun.h"
#include "RegistryReading.h"
#include "TestSupport.h"

// How the project chooses its installation folder.
struct TFolderChoice {
    std::string InstPath;   // the root's instpath
    int InstPathEdit = 2;   // the root's instpathedit
};

// The arguments of the standard project's program run at install.
extern const std::string StandardInstallRun;

class E2eProduct : public ::testing::Test {
protected:
    E2eProduct();
    ~E2eProduct() override;

    // Identifiers of this test's project.
    std::string Id() const { return id_; }
    std::string Name() const { return "Varnel E2E " + testName_; }
    std::string UserKey() const { return "Software\\" + id_; }
    std::string RegistrationKey() const;

    std::string PackageFolder() const { return folder / "package"; }
    std::string PackageFile() const { return PackageFolder() + "\\Package.exe"; }
    std::string SourceFolder() const { return folder / "source"; }

    // Writes the project's own source files (readme.txt, data\table.bin) with fixed dates.
    void WriteSources();
    // The standard project: a Main group with UnInstall.exe, probe.exe and readme.txt, a Data
    // sub-folder group, a user registry key with the installation folder, probe.exe run at
    // install (with the arguments of InstallRun, <cmd> elements) and at uninstall.
    std::string StandardProject(const TFolderChoice& choice,
                                const std::string& installRun = StandardInstallRun) const;
    // Writes Project as source\project.xml and builds the package with the builder library.
    void BuildPackage(const std::string& project);
    // The same, with the blob in the data file beside the package (DataFile()).
    void BuildPackageWithDataFile(const std::string& project);
    std::string DataFile() const { return PackageFolder() + "\\Package.vnd"; }

    // Runs the package; Arguments follow the program's quoted path.
    TProgramRun RunPackage(const std::string& arguments, const std::string& input);
    // Runs the UnInstall.exe of the installation folder.
    TProgramRun RunUninstaller(const std::string& installFolder);

    // The console text of the standard project's install into Folder; Default is the folder
    // offered at the prompt, when there is one.
    std::string StandardInstallOutput(const std::string& folder,
                                      const std::optional<std::string>& promptDefault = std::nullopt) const;
    // Its lines up to the program run: the folder, the files and the registry keys.
    std::string StandardInstallSteps(const std::string& folder,
                                     const std::optional<std::string>& promptDefault = std::nullopt) const;
    std::string StandardUninstallOutput(const std::string& folder) const;

    // Checks of the standard project's effects.
    void ExpectStandardInstalled(const std::string& folder);
    void ExpectStandardUninstalled(const std::string& folder);
    void ExpectOnlyPackageLeft();

    ScratchFolder folder;

private:
    void RemoveTestKeys();

    std::string testName_;
    std::string id_;
};

// Console texts shared by the tests.
extern const std::string InstallBanner;
extern const std::string UninstallBanner;
extern const std::string QueryPrompt;
extern const std::string ClosingPrompt;  // empty line, then "Press return to exit" without line end

// Text as one console line.
inline std::string Line(const std::string& text) { return text + "\r\n"; }

// Text in double quotes when it holds a blank, as the engine writes command lines.
std::string QuotedIfBlank(const std::string& text);
