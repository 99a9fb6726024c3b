// The DLL search of the shipped programs: a DLL named like a system one and planted where a user
// can put files (beside the downloaded package, in the current folder, beside the installed
// uninstaller) is never loaded by Install.exe, UnInstall.exe, Varnel.dll or the plug-ins.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "PackageFixture.h"
#include "ProductFixture.h"

namespace {
// System DLLs that are not known DLLs, so that Windows looks for them along the search path,
// and that the system's own libraries load on a program's behalf.
const std::vector<std::string> SystemDllNames = {"version.dll", "dwmapi.dll", "uxtheme.dll", "cryptbase.dll",
                                                 "userenv.dll"};

// For the programs this test starts: the markers record into MarkerFolder, and the current
// folder is CurrentFolder; both are undone at the end. Wine prefers planted DLLs to its own build
// only when the test runs with the load orders that ctest gives it (see tests/CMakeLists.txt).
class TPlantedDllSetting {
public:
    TPlantedDllSetting(const std::string& markerFolder, const std::string& currentFolder)
    {
        SetEnvironmentVariableA("DLL_MARKERS", markerFolder.c_str());
        char folder[MAX_PATH];
        current_ = std::string(folder, GetCurrentDirectoryA(MAX_PATH, folder));
        SetCurrentDirectoryA(currentFolder.c_str());
    }
    ~TPlantedDllSetting()
    {
        SetCurrentDirectoryA(current_.c_str());
        SetEnvironmentVariableA("DLL_MARKERS", nullptr);
    }
    TPlantedDllSetting(const TPlantedDllSetting&) = delete;
    TPlantedDllSetting& operator=(const TPlantedDllSetting&) = delete;

private:
    std::string current_;
};

void PlantMarkers(const std::string& folder)
{
    for (const std::string& name : SystemDllNames)
        ASSERT_TRUE(CopyFileA(BuiltProgram("DllMarker.dll").c_str(), (folder + "\\" + name).c_str(), FALSE)) << folder;
}

// What the markers recorded since the last call, one line per load; empty when none was loaded.
std::string TakeRecordedLoads(const std::string& markerFolder)
{
    std::string loads;
    for (const std::string& name : FolderEntries(markerFolder)) {
        const std::string record = markerFolder + "\\" + name;
        loads += ReadWholeFile(record);
        DeleteFileA(record.c_str());
    }
    return loads;
}

std::string ComServerProject(const std::string& id, const std::string& name, const std::string& folder)
{
    const std::string bin = TestProgramFolder();
    return "<qiv id=\"" + id + "\" name=\"" + name + "\" instpath=\"" + folder +
           "\" instpathedit=\"1\" uninstall=\"1\">\r\n"
           "<comsvr uninstall=\"1\">[Install Path]\\TestComServer.dll</comsvr>\r\n"
           "<group name=\"Main\" path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\">\r\n"
           "<file source=\"" + bin + "\\UnInstall.exe\">UnInstall.exe</file>\r\n"
           "<file source=\"" + bin + "\\Halvern.dll\">Halvern.dll</file>\r\n"
           "<file source=\"" + bin + "\\TestComServer.dll\">TestComServer.dll</file>\r\n"
           "</group>\r\n"
           "<comsvr>[Install Path]\\TestComServer.dll</comsvr>\r\n"
           "</qiv>\r\n";
}
}

TEST_F(E2eProduct, DllsPlantedBesideTheProgramsOrInTheCurrentFolderAreNeverLoaded)
{
    const std::string target = folder / "Planted App";
    const std::string markers = folder / "markers";
    const std::string current = folder / "current";
    const std::string record = folder / "comserver.txt";
    for (const std::string& made : {markers, current}) CreateDirectoryA(made.c_str(), nullptr);
    BuildPackage(ComServerProject(Id(), Name(), target));
    PlantMarkers(PackageFolder());
    PlantMarkers(current);
    SetEnvironmentVariableA("COMSERVER_RECORD", record.c_str());
    const TPlantedDllSetting planted(markers, current);

    // The setting works: a program that searches its own folder first loads the planted DLL.
    const std::string searching = PackageFolder() + "\\probe.exe";
    ASSERT_TRUE(CopyFileA(BuiltProgram("probe.exe").c_str(), searching.c_str(), FALSE));
    RunProgram(Quoted(searching) + " load=version.dll");
    ASSERT_EQ(Line(searching + " loaded " + PackageFolder() + "\\version.dll"), TakeRecordedLoads(markers))
        << "Wine did not prefer the planted DLL: run the case through ctest, which sets the load orders";

    const TProgramRun install = RunProgramWithOpenInput(Quoted(PackageFile()) + " /S");
    EXPECT_EQ(0u, install.ExitCode) << install.Output;
    EXPECT_EQ("", TakeRecordedLoads(markers)) << "loaded by the install";

    PlantMarkers(target);
    const TProgramRun uninstall = RunProgramWithOpenInput(Quoted(target + "\\UnInstall.exe") + " /S");
    EXPECT_EQ(0u, uninstall.ExitCode) << uninstall.Output;
    EXPECT_EQ("", TakeRecordedLoads(markers)) << "loaded by the uninstall";

    SetEnvironmentVariableA("COMSERVER_RECORD", nullptr);
    // The plug-in was loaded in both runs and loaded the server in turn.
    const std::string server = target + "\\TestComServer.dll";
    EXPECT_EQ(Line("DllRegisterServer " + server) + Line("DllUnregisterServer " + server), ReadWholeFile(record));
}
