#include "UnInstallCopy.h"

#include <cstdlib>
#include <memory>

#include "DynamicLibrary.h"
#include "FileSystem.h"
#include "FrontEnd.h"
#include "PackageFormat.h"
#include "Path.h"
#include "Pipe.h"
#include "PrivateFolder.h"
#include "Process.h"

namespace {
// The first argument of the copy's command line; the folder and two handles follow.
const char* const CopyOption = "/run-copy";
constexpr std::size_t CopyArgumentCount = 4;

// The original ends as soon as it has read the outcome; a longer wait means something else holds
// it, and its files then stay.
constexpr uint32_t OriginalEndTimeoutMs = 30000;
// A file whose process has just ended may stay locked for a moment (a virus scanner, the
// system's own bookkeeping).
constexpr int RemoveAttempts = 20;
constexpr uint32_t RemoveRetryMs = 100;

std::string ProgramName() { return ExtractFileName(ProgramFileName()); }

bool CopyProgramAndLibrary(const std::string& from, const std::string& to)
{
    return CopyFileReplacing(from + ProgramName(), to + ProgramName()) &&
           CopyFileReplacing(from + PackageFormat::LibraryFileName, to + PackageFormat::LibraryFileName);
}

std::string CopyCommandLine(const std::string& program, const std::string& installFolder, HANDLE original,
                            HANDLE outcome)
{
    return QuotedArgument(program) + " " + CopyOption + " " + QuotedArgument(installFolder) + " " +
           HandleText(original) + " " + HandleText(outcome);
}

// The exit code the copy wrote; none when it wrote nothing readable.
std::optional<int> ReportedExitCode(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return static_cast<int>(std::strtoul(text.c_str(), nullptr, 10));
}

void RemovePatiently(const std::string& file)
{
    for (int attempt = 0; attempt < RemoveAttempts; ++attempt) {
        if (RemoveFile(file) || GetPathAttributes(file) == NoAttributes) return;
        PauseFor(RemoveRetryMs);
    }
}

void RemoveOriginal(const std::string& installFolder)
{
    RemovePatiently(installFolder + ProgramName());
    RemovePatiently(installFolder + PackageFormat::LibraryFileName);
    RemoveFolder(installFolder);  // only when empty: a user's own files keep it
}

void ReportOutcome(const TCopyLink& link, int exitCode)
{
    if (!IsPipeHandle(link.Outcome)) return;
    UniqueHandle outcome(link.Outcome);  // closed after the write: the original reads to the end
    WriteToPipe(outcome.get(), std::to_string(exitCode));
}
}

std::optional<TCopyLink> ReadCopyLink(const std::vector<std::string>& arguments)
{
    if (arguments.size() != CopyArgumentCount || arguments[0] != CopyOption || !IsFullPath(arguments[1]))
        return std::nullopt;
    TCopyLink link;
    link.InstallFolder = WithTrailingBackslash(arguments[1]);
    link.Original = HandleFromText(arguments[2]);
    link.Outcome = HandleFromText(arguments[3]);
    return link;
}

std::optional<int> RunThroughCopy()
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
    TProcess copy;
    // The copy works in its own folder, so that no process keeps the installation folder as its
    // current folder when it is to be removed.
    if (!copy.StartInheriting(CopyCommandLine(copyFolder->Path() + ProgramName(), installFolder, self.get(),
                                              outcomeWrite.get()),
                              copyFolder->Path(), console.Input.get(), console.Output.get(), console.Error.get()))
        return std::nullopt;
    outcomeWrite.reset();  // the copy's end alone keeps the pipe open now

    if (const std::optional<int> reported = ReportedExitCode(ReadPipeToEnd(outcomeRead.get()))) {
        copyFolder->Release();  // the copy still runs from there and has it removed at restart
        return reported;
    }
    // The copy ended without a word (it could not start, or was stopped): its exit code tells,
    // and its folder can go now.
    uint32_t exitCode = ExitFatalError;
    copy.WaitForExit(exitCode);
    return static_cast<int>(exitCode);
}

int RunAsCopy(const TCopyLink& link, const TUninstallRun& uninstall)
{
    int exitCode = ExitFatalError;
    try {
        exitCode = uninstall(link.InstallFolder + PackageFormat::ScriptFileName);
    } catch (...) {
        exitCode = ReportCurrentException();
    }
    ReportOutcome(link, exitCode);
    const bool originalEnded = IsProcessHandle(link.Original) && WaitForProcessEnd(link.Original, OriginalEndTimeoutMs);
    if (IsSuccessExit(exitCode) && originalEnded) RemoveOriginal(link.InstallFolder);
    // Only a folder made for a copy is handed to the restart, never one typed on a command line.
    const std::string ownFolder = ProgramFolder();
    if (originalEnded && IsPrivateFolder(ownFolder)) RemoveFolderAndFilesAtRestart(ownFolder);
    return exitCode;
}
