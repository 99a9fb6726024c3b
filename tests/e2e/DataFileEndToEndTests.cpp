// A package whose blob lies in a data file beside the program: it installs as the package that
// carries its blob does, straight from the data file, and a data file that is missing, short or
// not the package's own is refused before anything changes.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "PackageFormat.h"
#include "ProductFixture.h"

namespace {
std::string CheckingLine(const std::string& dataFile) { return Line("Checking the data file " + dataFile); }
}

TEST_F(E2eProduct, InstallsFromTheDataFileBesideThePackage)
{
    WriteSources();
    BuildPackageWithDataFile(StandardProject({"[Program Files]\\Varnel E2E", 2}));
    ASSERT_TRUE(FileExists(DataFile()));
    const std::string dataBefore = ReadWholeFile(DataFile());
    const std::string target = folder / "Inst Dir";

    const TProgramRun install = RunPackage(Quoted(target), "\r\n");
    const std::string standard = StandardInstallOutput(target);
    EXPECT_EQ(InstallBanner + CheckingLine(DataFile()) + standard.substr(InstallBanner.size()), install.Output);
    EXPECT_EQ(0u, install.ExitCode);
    ExpectStandardInstalled(target);
    ExpectOnlyPackageLeft();
    EXPECT_EQ(dataBefore, ReadWholeFile(DataFile()));

    const TProgramRun uninstall = RunUninstaller(target);
    EXPECT_EQ(0u, uninstall.ExitCode);
    ExpectStandardUninstalled(target);
}

TEST_F(E2eProduct, RefusesAMissingShortOrChangedDataFile)
{
    WriteSources();
    BuildPackageWithDataFile(StandardProject({"[Program Files]\\Varnel E2E", 2}));
    const std::string intact = ReadWholeFile(DataFile());
    ASSERT_GT(intact.size(), 100u);
    std::string changed = intact;
    changed[intact.size() / 2] ^= 0x20;
    const std::string size = std::to_string(intact.size());
    const std::string changedText = "The data file " + DataFile() +
                                    " is not the one this installer was built with (its size or digest differs): "
                                    "copy or download both files again";
    struct Case {
        const char* description;
        std::optional<std::string> content;  // empty: no data file
        std::string output;                  // after the banner
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt,
         Line("INSTALL FAILED: The data file " + DataFile() +
              " is missing: copy it beside the installer, as it was shipped")},
        {"short", intact.substr(0, 100),
         CheckingLine(DataFile()) + Line("INSTALL FAILED: The data file " + DataFile() + " is incomplete (100 of its " +
                                         size + " bytes): copy or download it again")},
        {"changed", changed, CheckingLine(DataFile()) + Line("INSTALL FAILED: " + changedText)},
        {"longer", intact + "x", CheckingLine(DataFile()) + Line("INSTALL FAILED: " + changedText)},
    };
    const std::string target = folder / "Inst Dir";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        DeleteFileA(DataFile().c_str());
        if (test.content) WriteWholeFile(DataFile(), *test.content);
        const TProgramRun install = RunPackage(Quoted(target) + " /S", "");
        EXPECT_EQ(InstallBanner + test.output, install.Output);
        EXPECT_EQ(2u, install.ExitCode);
        // Nothing changed: no folder, no registry key, no registration, nothing beside the package.
        EXPECT_FALSE(DirectoryExists(target));
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey()));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
        ExpectOnlyPackageLeft();
    }
}
