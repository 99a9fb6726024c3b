// TInstallProgram: the main flow of Install.exe. It writes the package's three resources into a
// private folder of its own, binds Varnel.dll from there, lets the library's Install export do
// the run with the console callbacks, reports the outcome and removes the folder again.
#pragma once

#include <memory>
#include <string>

#include "CommandLine.h"
#include "FileStream.h"
#include "InstallCommandLine.h"
#include "PrivateFolder.h"
#include "UniqueHandle.h"
#include "UDataFile.h"
#include "VarnelApi.h"

class TInstallProgram {
public:
    TInstallProgram() = default;
    ~TInstallProgram();
    TInstallProgram(const TInstallProgram&) = delete;
    TInstallProgram& operator=(const TInstallProgram&) = delete;

    // Runs the main flow once and returns the exit code: ExitSucceeded, ExitRestartRequired,
    // ExitRunFailed, ExitOtherVersion, ExitFatalError or ExitStopped. Input or output errors pass
    // out as EInOutError; the private folder is gone by then.
    int Run(const TCommand& command);

private:
    void MakePrivateFolder();
    bool ExtractResource(int id, const std::string& fileName);
    // The data blob: extracted into the private folder, or, in a package too large for one
    // program file, the data file beside the program, checked against the description the
    // program carries and held open so that it cannot change while the library reads it.
    // Returns the reason the install cannot go on, empty when it can.
    std::string PrepareData();
    std::string OpenDataFile(const TDataFileInfo& info);
    // Null when the library is bound, otherwise the message for FatalError.
    const char* BindLibrary(const std::string& path);
    void UnloadLibrary();
    // The library first: its file cannot go while it is loaded.
    void RemovePrivateFolder();
    // Reports Text as the reason the install cannot go on, after removing what was extracted,
    // and waits for return; the caller then ends the program with the result, ExitFatalError.
    int FatalError(const std::string& text);
    // Reports a stop that came before the library ran, after removing what was extracted.
    int Stopped();
    int ReportOutcome(VarnelBool result);

    std::string LibraryPath;
    std::string ScriptPath;
    std::string DataPath;

    // Declared before the library, so that the library is unloaded before its folder goes.
    std::unique_ptr<TPrivateFolder> folder_;
    std::unique_ptr<TFileStream> dataFile_;  // the data file beside the program, when there is one
    UniqueModule library_;
    TInstallProc Install = nullptr;
    TSetMsgProcProc SetMsgProc = nullptr;
    TSetQueryProcProc SetQueryProc = nullptr;
    TErrorStrProc ErrorStr = nullptr;
    TRunResultProc RunResult = nullptr;          // null: the library has none
    TSetRunOptionsProc SetRunOptions = nullptr;  // null: the library has none
};

// The query callback: shows the proposed folder and lets the user type another one, until the
// answer is empty (the proposal stands) or a full path. The end of input, or a stop while it
// waits, asks the library to stop.
void VARNEL_CALL ConsoleQueryPath(char* buffer) noexcept;
