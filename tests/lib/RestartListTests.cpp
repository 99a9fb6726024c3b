// The removals at the next restart are one registry value, which every change reads and writes
// back whole. Several programs that change it at once must each keep the others' entries.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "HeldFile.h"
#include "Process.h"
#include "TemporaryFolder.h"
#include "TestSupport.h"

namespace {
constexpr int Programs = 4;
constexpr int EntriesEach = 40;

bool Contains(const std::vector<std::string>& list, const std::string& path)
{
    return std::find(list.begin(), list.end(), path) != list.end();
}
}

TEST(RestartList, ChangesFromSeveralProgramsAtOnceAreAllKept)
{
    ScratchFolder scratch;
    std::vector<TProcess> programs(Programs);
    std::vector<std::string> gates, files;
    for (int p = 0; p < Programs; ++p) {
        // Each program waits at its gate until all have started, so that their changes overlap.
        gates.push_back(scratch / ("gate" + std::to_string(p)));
        std::string command = "\"" + ProbePath() + "\" \"pause=" + gates.back() + "\"";
        for (int e = 0; e < EntriesEach; ++e) {
            files.push_back(scratch / ("p" + std::to_string(p) + "-" + std::to_string(e) + ".tmp"));
            WriteWholeFile(files.back(), "");
            command += " \"at-restart=" + files.back() + "\"";
        }
        ASSERT_TRUE(programs[p].Start(command, "", SW_HIDE));
    }
    ASSERT_TRUE(WaitUntil([&] { return std::all_of(gates.begin(), gates.end(), FileExists); }))
        << "the programs did not reach their gates";
    for (const std::string& gate : gates) DeleteFileA(gate.c_str());
    for (TProcess& program : programs) {
        uint32_t exitCode = 1;
        ASSERT_TRUE(program.WaitForExit(exitCode));
        EXPECT_EQ(0u, exitCode);
    }

    const std::vector<std::string> pending = PendingRemovalsAtRestart();
    for (const std::string& file : files) EXPECT_TRUE(Contains(pending, file)) << file;
    ForgetRemovalAtRestart(scratch.Path());
    const std::vector<std::string> left = PendingRemovalsAtRestart();
    for (const std::string& file : files) EXPECT_FALSE(Contains(left, file)) << file;
}
