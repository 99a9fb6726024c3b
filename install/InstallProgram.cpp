#include "InstallProgram.h"

#include <cstring>

#include "Console.h"
#include "DynamicLibrary.h"
#include "FrontEnd.h"
#include "NewFile.h"
#include "PackageFormat.h"
#include "Path.h"
#include "Resource.h"

const char* const SInstallTitle = "Pakvane Install Program v2";
const char* const SLibraryAbsent = "Installation library not present";
const char* const SDataAbsent = "No files to install are present";
const char* const SScriptAbsent = "No installation information found";
const char* const SCannotLoadLibrary = "Can't load installation DLL";
const char* const SCannotCallLibrary = "Can't call into installation DLL";

namespace {
const char* const SFatalPrefix = "INSTALL FAILED: ";
const char* const SSuccess = "Success";
const char* const SInstallFailedPrefix = "Install failed: ";
const char* const SRestartToFinish = "Restart Windows to finish: files in use are replaced at the next restart";
const char* const SQueryLine1 = "Please enter the path where program is to be installed";
const char* const SQueryLine2 = "or press return to accept the following path:";

// The longest answer taken at the folder prompt; the query buffer holds 260 characters.
constexpr std::size_t MaxAnswerLength = 255;
}

TInstallProgram::~TInstallProgram() { RemovePrivateFolder(); }

int TInstallProgram::Run(const TInstallCommand& command)
{
    WriteBanner(SInstallTitle);
    if (command.Kind == TInstallCommand::TKind::Usage) {
        StandardConsole().Write(UsageText(ExtractFileName(ProgramFileName())));
        return ExitSucceeded;
    }
    if (command.Kind == TInstallCommand::TKind::Refused) return FatalError(command.Reason);
    MakePrivateFolder();
    if (!ExtractResource(PackageFormat::LibraryResource, LibraryPath)) return FatalError(SLibraryAbsent);
    if (!ExtractResource(PackageFormat::BlobResource, DataPath)) return FatalError(SDataAbsent);
    if (!ExtractResource(PackageFormat::ScriptResource, ScriptPath)) return FatalError(SScriptAbsent);
    if (const char* failure = BindLibrary(LibraryPath)) return FatalError(failure);
    SetMsgProc(ConsoleMessage);
    SetQueryProc(ConsoleQueryPath);
    if (SetRunOptions) SetRunOptions(command.AllowDowngrade ? VarnelOptionAllowDowngrade : 0);
    const int exitCode = ReportOutcome(Install(ScriptPath.c_str(), DataPath.c_str(), command.Folder.c_str()));
    RemovePrivateFolder();
    WaitForReturn();
    return exitCode;
}

void TInstallProgram::MakePrivateFolder()
{
    folder_ = std::make_unique<TPrivateFolder>();
    const std::string& folder = folder_->Path();
    LibraryPath = folder + PackageFormat::LibraryFileName;
    ScriptPath = folder + PackageFormat::ScriptFileName;
    DataPath = folder + PackageFormat::BlobFileName;
}

bool TInstallProgram::ExtractResource(int id, const std::string& fileName)
{
    const std::optional<TResourceBytes> resource = FindProgramResource(id);
    if (!resource) return false;
    WriteNewFile(fileName, resource->Data, resource->Size);
    return true;
}

const char* TInstallProgram::BindLibrary(const std::string& path)
{
    library_ = LoadDynamicLibrary(path);
    if (!library_) return SCannotLoadLibrary;
    // A callback that must end the process while the library runs clears the folder first.
    SetFolderToClearOnStop(folder_->Path());
    Install = FindExportAs<TInstallProc>(library_.get(), InstallExportName);
    SetMsgProc = FindExportAs<TSetMsgProcProc>(library_.get(), SetMsgProcExportName);
    SetQueryProc = FindExportAs<TSetQueryProcProc>(library_.get(), SetQueryProcExportName);
    ErrorStr = FindExportAs<TErrorStrProc>(library_.get(), ErrorStrExportName);
    if (!Install || !SetMsgProc || !SetQueryProc || !ErrorStr) return SCannotCallLibrary;
    // Later exports: a library without them runs as before.
    RunResult = FindExportAs<TRunResultProc>(library_.get(), RunResultExportName);
    SetRunOptions = FindExportAs<TSetRunOptionsProc>(library_.get(), SetRunOptionsExportName);
    return nullptr;
}

void TInstallProgram::UnloadLibrary()
{
    Install = nullptr;
    SetMsgProc = nullptr;
    SetQueryProc = nullptr;
    ErrorStr = nullptr;
    RunResult = nullptr;
    SetRunOptions = nullptr;
    library_.reset();
}

void TInstallProgram::RemovePrivateFolder()
{
    UnloadLibrary();
    SetFolderToClearOnStop(std::string());
    folder_.reset();
}

int TInstallProgram::FatalError(const std::string& text)
{
    RemovePrivateFolder();
    TConsole& console = StandardConsole();
    console.WriteLine(SFatalPrefix + text);
    console.WriteLine(SPressReturn);
    if (console.InputIsConsole()) console.ReadLine();
    return ExitFatalError;
}

int TInstallProgram::ReportOutcome(VarnelBool result)
{
    const int exitCode = RunExitCode(result != 0, RunResult ? RunResult() : 0);
    if (result != 0) {
        StandardConsole().WriteLine(SSuccess);
        if (exitCode == ExitRestartRequired) StandardConsole().WriteLine(SRestartToFinish);
        return exitCode;
    }
    const char* error = ErrorStr();
    StandardConsole().WriteLine(SInstallFailedPrefix + std::string(error ? error : ""));
    return exitCode;
}

void VARNEL_CALL ConsoleQueryPath(char* buffer) noexcept
{
    try {
        TConsole& console = StandardConsole();
        for (;;) {
            console.WriteLine(SQueryLine1);
            console.WriteLine(SQueryLine2);
            console.WriteLine(buffer);
            const std::string folder = FolderFromAnswer(console.ReadLine(MaxAnswerLength));
            if (folder.empty()) return;
            if (IsFullPath(folder)) {
                std::memcpy(buffer, folder.data(), folder.size());
                buffer[folder.size()] = '\0';
                return;
            }
            console.WriteLine(NotFullPathReason(folder));
        }
    } catch (...) {
        StopOnCurrentException();
    }
}
