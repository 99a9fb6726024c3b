// Installs killed halfway, at a program run that waits: the next install or uninstall into the
// same folder undoes what the killed run changed, the registry included, before it starts.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "PackageFixture.h"
#include "ProductFixture.h"

namespace {

const char* const JournalName = "Varnel.vnl-journal";

// Polls Condition up to a bound: the machine may be busy.
template <typename Condition>
bool WaitFor(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The process id the paused probe wrote; 0 while it has written none (the file may be missing
// or held by the probe while it writes).
DWORD PausedProgramId(const std::string& pauseFile)
{
    try {
        return static_cast<DWORD>(std::strtoul(ReadWholeFile(pauseFile).c_str(), nullptr, 10));
    } catch (const std::exception&) {
        return 0;
    }
}

std::vector<std::string> KeptCopiesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : FolderEntries(folder))
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".vnl-old") == 0) names.push_back(name);
    return names;
}

class KilledRun : public E2eProduct {
protected:
    std::string target = folder / "App";
    std::string pauseFile = folder / "pause.txt";
    std::string earlierPath = "C:\\Earlier";

    // The standard project whose program run at install waits on PauseFile.
    void BuildPausingPackage() { BuildPackage(StandardProject({target, 1}, "<cmd>pause=" + pauseFile + "</cmd>")); }

    // Runs the package into Target and kills it while its program run waits; then ends that
    // program too, so that nothing of the killed run is left running.
    void InstallAndKillAtTheProgramRun()
    {
        TChildPipe in = MakeChildPipe(true);
        TChildPipe out = MakeChildPipe(false);
        const UniqueHandle install =
            StartProgram(Quoted(PackageFile()) + " " + Quoted(target), in.Read.get(), out.Write.get(), out.Write.get());
        in.Read.reset();
        out.Write.reset();
        std::thread drain([&out] { ReadToEnd(out.Read.get()); });
        DWORD probeId = 0;
        const bool paused = WaitFor([&] {
            probeId = PausedProgramId(pauseFile);
            return probeId != 0 || WaitForSingleObject(install.get(), 0) == WAIT_OBJECT_0;
        });
        TerminateProcess(install.get(), 9);
        WaitForSingleObject(install.get(), INFINITE);
        const UniqueHandle probe(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, probeId));
        if (probe) {
            TerminateProcess(probe.get(), 9);
            WaitForSingleObject(probe.get(), INFINITE);
        }
        in.Write.reset();
        drain.join();
        WriteWholeFile(pauseFile, "later runs go on");
        ASSERT_TRUE(paused && probeId != 0) << "the install never reached its program run";
    }

    // What the killed run must have left: its journal, its registry values, the kept copies.
    void ExpectHalfInstalled()
    {
        EXPECT_TRUE(FileExists(target + "\\" + JournalName));
        EXPECT_EQ(target, ReadRegistryString(HKEY_CURRENT_USER, UserKey(), "InstallPath"));
        EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey() + "\\Settings"));
    }
};

}  // namespace

// The machine before: an earlier readme in the folder and an earlier value in the product's key.
// The rerun undoes the killed run first; its own program run then fails, so that its rollback
// shows the state it started from: the state before the killed run.
TEST_F(KilledRun, TheNextInstallUndoesTheKilledRunRegistryIncluded)
{
    WriteSources();
    CreateDirectoryA(target.c_str(), nullptr);
    WriteWholeFile(target + "\\readme.txt", "the readme of an earlier version");
    WriteRegistryValue(HKEY_CURRENT_USER, UserKey(), "InstallPath", {REG_SZ, earlierPath + std::string(1, '\0')});
    BuildPausingPackage();

    InstallAndKillAtTheProgramRun();
    ExpectHalfInstalled();
    EXPECT_EQ(std::vector<std::string>{"readme.txt.vnl-old"}, KeptCopiesIn(target));

    SetEnvironmentVariableA("PROBE_EXIT", "3");
    const TProgramRun rerun = RunPackage(Quoted(target), "\r\n");
    SetEnvironmentVariableA("PROBE_EXIT", nullptr);
    EXPECT_NE(std::string::npos, rerun.Output.find(Line("Undoing the changes of an interrupted run in " + target)))
        << rerun.Output;
    EXPECT_NE(std::string::npos, rerun.Output.find("Install failed: Execution failed")) << rerun.Output;

    EXPECT_EQ(earlierPath, ReadRegistryString(HKEY_CURRENT_USER, UserKey(), "InstallPath"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey() + "\\Settings"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
    EXPECT_EQ(std::vector<std::string>{"readme.txt"}, FolderEntries(target));
    EXPECT_EQ("the readme of an earlier version", ReadWholeFile(target + "\\readme.txt"));
}

// A killed upgrade: the uninstaller of the installed version puts that version back first, then
// removes it whole, the previous versions the killed run kept included.
TEST_F(KilledRun, TheUninstallAfterAKilledUpgradeRemovesEverything)
{
    WriteSources();
    BuildPackage(StandardProject({target, 1}));
    ASSERT_EQ(0u, RunPackage(Quoted(target), "\r\n").ExitCode);
    BuildPausingPackage();

    InstallAndKillAtTheProgramRun();
    ExpectHalfInstalled();
    EXPECT_FALSE(KeptCopiesIn(target).empty());

    const TProgramRun uninstall = RunUninstaller(target);
    EXPECT_EQ(0u, uninstall.ExitCode) << uninstall.Output;
    EXPECT_NE(std::string::npos, uninstall.Output.find(Line("Undoing the changes of an interrupted run in " + target)))
        << uninstall.Output;
    ExpectStandardUninstalled(target);
    EXPECT_TRUE(WaitFor([&] { return !DirectoryExists(target) || FolderEntries(target).empty(); }))
        << "left: " << ::testing::PrintToString(FolderEntries(target));
}
