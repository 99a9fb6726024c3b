#include "UnInstallCopy.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DynamicLibrary.h"
#include "FileSystem.h"
#include "FrontEnd.h"
#include "PackageFormat.h"
#include "Path.h"
#include "Pipe.h"
#include "PrivateFolder.h"
#include "Process.h"
#include "SystemFolders.h"

namespace {
// The first argument of the copy's command line; the folder, two handles and the user's options
// follow.
const char* const CopyOption = "/run-copy";
constexpr std::size_t CopyArgumentCount = 4;

// The original ends as soon as it has read the outcome; a longer wait means something else holds
// it.
constexpr uint32_t OriginalEndTimeoutMs = 30000;
// A file whose process has just ended may stay locked for a moment (a virus scanner, the
// system's own bookkeeping).
constexpr int RemoveAttempts = 20;
constexpr uint32_t RemoveRetryMs = 100;

// The names the original's program and library take in the copy's folder, beside the copy's own.
const char* const MovedOriginalPrefix = "Original ";

std::string ProgramName() { return ExtractFileName(ProgramFileName()); }

std::vector<std::string> OriginalFileNames() { return {ProgramName(), PackageFormat::LibraryFileName}; }

bool CopyProgramAndLibrary(const std::string& from, const std::string& to)
{
    return CopyFileReplacing(from + ProgramName(), to + ProgramName()) &&
           CopyFileReplacing(from + PackageFormat::LibraryFileName, to + PackageFormat::LibraryFileName);
}

std::string CopyCommandLine(const std::string& program, const std::string& installFolder, HANDLE original,
                            HANDLE outcome, const std::vector<std::string>& options)
{
    std::string commandLine = QuotedArgument(program) + " " + CopyOption + " " + QuotedArgument(installFolder) + " " +
                              HandleText(original) + " " + HandleText(outcome);
    for (const std::string& option : options) commandLine += " " + QuotedArgument(option);
    return commandLine;
}

// The exit code the copy wrote; none when it wrote nothing readable.
std::optional<int> ReportedExitCode(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return static_cast<int>(std::strtoul(text.c_str(), nullptr, 10));
}

// A copy that ended without a word could not start or was stopped halfway: whatever its exit
// code says (a stopped process may show 0), the uninstall did not succeed.
int ReportMissingOutcome()
{
    StandardConsole().WriteLine(std::string(SUninstallFailedPrefix) + SNoOutcome);
    WaitForReturn();
    return ExitFatalError;
}

// Moves the running original's program and library out of the installation folder into the
// copy's own folder (a running program and a loaded library can be renamed on their volume,
// though not deleted), then removes the installation folder when that leaves it empty. Returns
// the files that could not be moved (the copy's folder lies on another volume); they can go only
// once the original has ended.
std::vector<std::string> MoveOriginalAside(const std::string& installFolder)
{
    std::vector<std::string> left;
    for (const std::string& name : OriginalFileNames()) {
        const std::string file = installFolder + name;
        if (GetPathAttributes(file) == NoAttributes) continue;
        if (MoveFileIfAbsent(file, ProgramFolder() + MovedOriginalPrefix + name) != TMoveOutcome::Moved)
            left.push_back(file);
    }
    if (left.empty()) RemoveFolder(installFolder);  // only when empty: a user's own files keep it
    return left;
}

void RemovePatiently(const std::string& file)
{
    for (int attempt = 0; attempt < RemoveAttempts; ++attempt) {
        if (RemoveFile(file) || GetPathAttributes(file) == NoAttributes) return;
        PauseFor(RemoveRetryMs);
    }
}

void RemoveLeftOriginal(const std::string& installFolder, const std::vector<std::string>& files)
{
    if (files.empty()) return;
    for (const std::string& file : files) RemovePatiently(file);
    RemoveFolder(installFolder);
}

void ReportOutcome(const TCopyLink& link, int exitCode)
{
    if (!IsPipeHandle(link.Outcome)) return;
    UniqueHandle outcome(link.Outcome);  // closed after the write: the original reads to the end
    WriteToPipe(outcome.get(), std::to_string(exitCode));
}

// Moves the process's current folder to the system folder for as long as it lives, or back when
// Restore is called: a process whose current folder is the installation folder keeps that
// folder from being removed.
class TCurrentFolderAway {
public:
    TCurrentFolderAway() : previous_(CurrentFolder()) { SetCurrentFolder(SystemFolder()); }
    void Restore() { SetCurrentFolder(previous_); }

private:
    std::string previous_;
};
}

std::optional<TCopyLink> ReadCopyLink(const std::vector<std::string>& arguments)
{
    if (arguments.size() < CopyArgumentCount || arguments[0] != CopyOption || !IsFullPath(arguments[1]))
        return std::nullopt;
    TCopyLink link;
    link.InstallFolder = WithTrailingBackslash(arguments[1]);
    link.Original = HandleFromText(arguments[2]);
    link.Outcome = HandleFromText(arguments[3]);
    if (!link.Original || !link.Outcome) return std::nullopt;
    link.Options.assign(arguments.begin() + CopyArgumentCount, arguments.end());
    return link;
}

std::optional<int> RunThroughCopy(const std::vector<std::string>& options)
{
    const std::string installFolder = ProgramFolder();
    std::unique_ptr<TPrivateFolder> copyFolder;
    try {
        copyFolder = std::make_unique<TPrivateFolder>();
    } catch (const EInOutError&) {
        return std::nullopt;
    }
    if (!CopyProgramAndLibrary(installFolder, copyFolder->Path())) return std::nullopt;

    UniqueHandle outcomeRead, outcomeWrite;
    const UniqueHandle self = InheritableHandleToThisProcess();
    if (!self || !CreateInheritablePipe(outcomeRead, outcomeWrite)) return std::nullopt;
    const TStandardHandles console = InheritableStandardHandles();
    TCurrentFolderAway currentFolder;
    TProcess copy;
    // The copy works in its own folder, so that no process keeps the installation folder as its
    // current folder when it is to be removed.
    if (!copy.StartInheriting(CopyCommandLine(copyFolder->Path() + ProgramName(), installFolder, self.get(),
                                              outcomeWrite.get(), options),
                              copyFolder->Path(), console.Input.get(), console.Output.get(), console.Error.get())) {
        currentFolder.Restore();  // the uninstall runs here after all
        return std::nullopt;
    }
    outcomeWrite.reset();  // the copy's end alone keeps the pipe open now

    if (const std::optional<int> reported = ReportedExitCode(ReadPipeToEnd(outcomeRead.get()))) {
        copyFolder->Release();  // the copy still runs from there and has it removed at restart
        return reported;
    }
    // The copy's folder can go once the copy has ended.
    uint32_t exitCode = 0;
    copy.WaitForExit(exitCode);
    return EndRun(ReportMissingOutcome());
}

int RunAsCopy(const TCopyLink& link, const TUninstallRun& uninstall)
{
    // Only a copy that an original started touches the original's files; a failed uninstall
    // keeps them for a second attempt.
    const bool started = IsProcessHandle(link.Original);
    // Only a folder made for a copy is handed to the restart, never one typed on a command line.
    const std::string ownFolder = ProgramFolder();
    const bool ownFolderIsPrivate = started && IsPrivateFolder(ownFolder);
    // Taken while the original still holds it, so that no other run takes the folder for stale.
    const UniqueFile hold = ownFolderIsPrivate ? HoldPrivateFolder(ownFolder) : UniqueFile();
    int exitCode = ExitFatalError;
    try {
        exitCode = uninstall(link.InstallFolder + PackageFormat::ScriptFileName);
    } catch (...) {
        exitCode = ReportCurrentException();
    }
    std::vector<std::string> left;
    if (IsSuccessExit(exitCode) && started) left = MoveOriginalAside(link.InstallFolder);
    // The log is complete when the original ends, as a deployment tool reads it then; whoever
    // waits for the original then finds the installation folder as the uninstall leaves it.
    LogRunEnd(exitCode);
    ReportOutcome(link, exitCode);
    if (started && WaitForProcessEnd(link.Original, OriginalEndTimeoutMs)) RemoveLeftOriginal(link.InstallFolder, left);
    if (ownFolderIsPrivate) RemoveFolderAndFilesAtRestart(ownFolder);
    return exitCode;
}
