// Building blocks for engine tests: data blobs of stored and zlib members, DOS date-times,
// script elements, and the fixture every engine test derives from: a script run
// through the real library in a scratch folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FileTimes.h"
#include "TestSupport.h"
#include "VarnelLibrary.h"

// A data blob built member by member; each Add returns the member's offset.
class BlobBuilder {
public:
    int32_t AddStored(const std::string& content);
    int32_t AddCompressed(const std::string& content);
    void AddBytes(const std::string& bytes) { bytes_ += bytes; }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

std::string Compress(const std::string& content);

// DOS date-time: date in the high 16 bits, time (2-second steps) in the low 16 bits.
int32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);
uint32_t FileAttributes(const std::string& path);

// The key of the list of installed programs, where an install run registers its uninstaller.
constexpr char UninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The system's own folders, asked of the system, for what the engine's path macros must give.
std::string WindowsDirectory();
std::string SystemDirectory();

// Copies a file built beside the test programs (the probe, a plug-in, a stand-in) to Target,
// over a file already there; false when the system refuses.
bool CopyBuiltFile(const std::string& name, const std::string& target);

// A script: the root element with Parameters around Body, each on lines of their own.
std::string Qiv(const std::string& parameters, const std::string& body);
// A <file> element of a group, on a line of its own.
std::string FileTag(int32_t pos, size_t size, const std::string& name, const std::string& extra = "");

// One engine test: the real library with recording callbacks, and a scratch folder in which
// each run's script and data blob are written before the run.
class ScriptFixture : public ::testing::Test {
protected:
    ScriptFixture() { lib.RecordCallbacks(); }

    ScratchFolder scratch;
    std::string script = scratch / "Install.xml";
    std::string data = scratch / "data.bin";
    VarnelLibrary lib;

    // Writes the script and the data blob the runs that follow read.
    void WriteScript(const std::string& text, const std::string& blob = std::string());
    // An install run of the script as written; the messages of earlier runs are forgotten first.
    VarnelBool RunInstall(const char* folder);
    VarnelBool RunInstall(const std::string& folder) { return RunInstall(folder.c_str()); }
    // An uninstall run of the script as written (a successful one deletes it).
    VarnelBool RunUninstall();
    // The messages after the two lines every run opens with (the project and its folder).
    std::vector<std::string> Reported() const;
    // For each case of a table that must not see the case before it: the scratch folder
    // emptied, the library loaded afresh with recording callbacks, nothing recorded.
    void StartAfresh();
};
