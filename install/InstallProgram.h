// TInstallProgram: the main flow of Install.exe. It writes the package's three resources next to
// the program, binds Varnel.dll from there, lets the library's Install export do the run with the
// console callbacks, reports the outcome and removes the extracted files again.
#pragma once

#include <windows.h>

#include <string>

#include "UniqueHandle.h"
#include "VarnelApi.h"

// Resource identifiers of the three payloads (type RT_RCDATA, neutral language).
constexpr int LibraryResourceId = 201;
constexpr int DataResourceId = 202;
constexpr int ScriptResourceId = 203;

extern const char* const SInstallTitle;         // "Pakvane Install Program v2"
extern const char* const SLibraryAbsent;        // "Installation library not present"
extern const char* const SDataAbsent;           // "No files to install are present"
extern const char* const SScriptAbsent;         // "No installation information found"
extern const char* const SCannotLoadLibrary;    // "Can't load installation DLL"
extern const char* const SCannotCallLibrary;    // "Can't call into installation DLL"

class TInstallProgram {
public:
    TInstallProgram() = default;
    TInstallProgram(const TInstallProgram&) = delete;
    TInstallProgram& operator=(const TInstallProgram&) = delete;

    // Runs the main flow once and returns the exit code of an orderly end (always 0). InstallPath
    // is the first command-line argument, empty when there is none. Input or output errors pass
    // out as EInOutError.
    int Run(const std::string& installPath);

private:
    void SetPaths(const std::string& programFileName);
    bool ExtractResource(int id, const std::string& fileName);
    // Null when the library is bound, otherwise the message for FatalError.
    const char* BindLibrary(const std::string& path);
    void UnloadLibrary();
    // Reports Text as the reason the install cannot go on and waits for return; the caller then
    // ends the program with the result, 0. Files extracted so far stay.
    int FatalError(const std::string& text);
    void ReportOutcome(VarnelBool result);
    void StampExtractedScript();
    bool ScriptReplacedByRun() const;
    void DeleteExtractedFiles();

    std::string LibraryPath;
    std::string ScriptPath;
    std::string DataPath;

    UniqueModule library_;
    TInstallProc Install = nullptr;
    TSetMsgProcProc SetMsgProc = nullptr;
    TSetQueryProcProc SetQueryProc = nullptr;
    TErrorStrProc ErrorStr = nullptr;

    // Last-write time of the extracted script as the file system holds it after stamping.
    FILETIME extractedScriptTime_{};
};

// The query callback: shows the proposed folder and lets the user type another one.
void VARNEL_CALL ConsoleQueryPath(char* buffer);
