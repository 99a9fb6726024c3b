#include "InstallProgram.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "Console.h"
#include "DynamicLibrary.h"
#include "Exception.h"
#include "FileSystem.h"
#include "Format.h"
#include "FrontEnd.h"
#include "NewFile.h"
#include "PackageFormat.h"
#include "Path.h"
#include "Resource.h"
#include "StopRequest.h"

namespace {
// The longest answer taken at the folder prompt; the query buffer holds 260 characters.
constexpr std::size_t MaxAnswerLength = 255;

// The library's SetRunOptions while it is bound, and the flags of this run, for a stop request
// that comes on a thread of Windows' own. The lock keeps the library bound during the call.
SRWLOCK LibraryLock = SRWLOCK_INIT;
TSetRunOptionsProc BoundSetRunOptions = nullptr;
uint32_t RunModeFlags = 0;

void TellLibraryToStop()
{
    AcquireSRWLockShared(&LibraryLock);
    if (BoundSetRunOptions) BoundSetRunOptions(RunModeFlags | VarnelOptionStop);
    ReleaseSRWLockShared(&LibraryLock);
}

void SetLibraryToTell(TSetRunOptionsProc setRunOptions, uint32_t modeFlags)
{
    AcquireSRWLockExclusive(&LibraryLock);
    BoundSetRunOptions = setRunOptions;
    RunModeFlags = modeFlags;
    if (setRunOptions) setRunOptions(modeFlags | (StopReason() == TStopReason::None ? 0 : VarnelOptionStop));
    ReleaseSRWLockExclusive(&LibraryLock);
}
}

TInstallProgram::~TInstallProgram() { RemovePrivateFolder(); }

int TInstallProgram::Run(const TCommand& command)
{
    // The log first, so that it holds the whole dialogue; one that cannot be made stops the
    // run before anything is extracted.
    const std::string logFailure = StartRun(command, TLogStart::NewLog);
    WriteBanner(SInstallTitle);
    if (!logFailure.empty()) return FatalError(logFailure);
    if (command.Kind == TCommand::TKind::Usage) {
        StandardConsole().Write(UsageText(ExtractFileName(ProgramFileName())));
        return ExitSucceeded;
    }
    if (command.Kind == TCommand::TKind::Refused) return FatalError(command.Reason);
    StopOnConsoleEvents(TellLibraryToStop);
    MakePrivateFolder();
    if (!ExtractResource(PackageFormat::LibraryResource, LibraryPath)) return FatalError(SLibraryAbsent);
    if (const std::string failure = PrepareData(); !failure.empty()) return FatalError(failure);
    if (!ExtractResource(PackageFormat::ScriptResource, ScriptPath)) return FatalError(SScriptAbsent);
    if (StopReason() != TStopReason::None) return Stopped();
    if (const char* failure = BindLibrary(LibraryPath)) return FatalError(failure);
    SetLibraryToTell(SetRunOptions, (command.AllowDowngrade ? VarnelOptionAllowDowngrade : 0) |
                                        (command.Silent ? VarnelOptionSilent : 0));
    SetMsgProc(ConsoleMessage);
    // A silent run asks nothing: without the callback the proposed folder stands.
    SetQueryProc(command.Silent ? nullptr : ConsoleQueryPath);
    const int exitCode = ReportOutcome(Install(ScriptPath.c_str(), DataPath.c_str(), command.Folder.c_str()));
    RemovePrivateFolder();
    // A user who stopped the install wants it over, not a question.
    if (StopReason() != TStopReason::User) WaitForReturn();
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

std::string TInstallProgram::PrepareData()
{
    if (ExtractResource(PackageFormat::BlobResource, DataPath)) return std::string();
    const std::optional<TResourceBytes> description = FindProgramResource(PackageFormat::DataFileResource);
    const std::optional<TDataFileInfo> info =
        description ? TDataFileInfo::Decode(description->Data, description->Size) : std::nullopt;
    if (!info) return SDataAbsent;
    return OpenDataFile(*info);
}

std::string TInstallProgram::OpenDataFile(const TDataFileInfo& info)
{
    const std::string path = ProgramFolder() + info.Name;
    if (GetPathAttributes(path) == NoAttributes) return FormatText(SDataFileMissing, {path});
    try {
        dataFile_ = std::make_unique<TFileStream>(path, TFileStream::Mode::OpenReadDenyWrite);
    } catch (const Exception& error) {
        return FormatText(SDataFileUnreadable, {path, error.Message()});
    }
    ConsoleMessage(FormatText(SCheckingDataFile, {path}).c_str());
    switch (CheckDataFile(*dataFile_, info)) {
    case TDataFileState::Intact:
        DataPath = path;
        return std::string();
    case TDataFileState::Short:
        return FormatText(SDataFileShort, {path, std::to_string(dataFile_->Size()), std::to_string(info.Size)});
    case TDataFileState::Changed:
        break;
    }
    return FormatText(SDataFileChanged, {path});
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
    // Later exports: a library without them runs as before (it cannot be silent or stopped).
    RunResult = FindExportAs<TRunResultProc>(library_.get(), RunResultExportName);
    SetRunOptions = FindExportAs<TSetRunOptionsProc>(library_.get(), SetRunOptionsExportName);
    return nullptr;
}

void TInstallProgram::UnloadLibrary()
{
    SetLibraryToTell(nullptr, 0);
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
    dataFile_.reset();
    SetFolderToClearOnStop(std::string());
    folder_.reset();
}

int TInstallProgram::FatalError(const std::string& text)
{
    RemovePrivateFolder();
    TConsole& console = StandardConsole();
    console.WriteLine(SInstallFatalPrefix + text);
    if (SilentRun()) return ExitFatalError;
    console.WriteLine(SPressReturn);
    if (console.InputIsConsole()) console.ReadLine();
    return ExitFatalError;
}

int TInstallProgram::Stopped()
{
    RemovePrivateFolder();
    StandardConsole().WriteLine(SInstallStopped);
    return ExitStopped;
}

int TInstallProgram::ReportOutcome(VarnelBool result)
{
    TConsole& console = StandardConsole();
    const int exitCode = RunExitCode(result != 0, RunResult ? RunResult() : 0);
    if (result != 0) {
        console.WriteLine(SSuccess);
        if (exitCode == ExitRestartRequired) console.WriteLine(SInstallRestartToFinish);
        return exitCode;
    }
    const char* text = ErrorStr();
    const std::string error = text ? text : "";
    // The library stopped because it was asked to: the request says why.
    if (error == VarnelStoppedText && StopReason() == TStopReason::EndOfInput) {
        console.WriteLine(SInstallFatalPrefix + std::string(SNoFolderAnswer));
        return ExitFatalError;
    }
    if (error == VarnelStoppedText && StopReason() == TStopReason::User) {
        console.WriteLine(SInstallStopped);
        return ExitStopped;
    }
    console.WriteLine(SInstallFailedPrefix + error);
    return error == VarnelLicenseRefusedText ? ExitStopped : exitCode;
}

void VARNEL_CALL ConsoleQueryPath(char* buffer) noexcept
{
    try {
        TConsole& console = StandardConsole();
        for (;;) {
            console.WriteLine(SQueryLine1);
            console.WriteLine(SQueryLine2);
            console.WriteLine(buffer);
            const std::optional<std::string> answer = ReadLineUnlessStopped(console, MaxAnswerLength);
            if (!answer) return;  // the library learns of the stop and ends the run
            // Nobody can answer: guessing the folder for a run that was not asked to be silent
            // would install where nobody chose.
            if (answer->empty() && console.AtEnd()) {
                RequestStop(TStopReason::EndOfInput);
                return;
            }
            const std::string folder = FolderFromAnswer(*answer);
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
