// UnInstall.exe runs from the installation folder, and a running program and the library it is
// bound to cannot be deleted. So the program started there (the original) moves its current
// folder away and hands its work to a copy of itself and the library in a private folder, on the
// same console, and ends with the copy's outcome. The copy runs the uninstall with the
// installation folder's script; after a success it moves the original's program and library
// into its own folder (renaming works on files in use) and removes the installation folder when
// that is empty, and only then reports its exit code to the original. So when the original ends,
// the uninstall is finished. The copy holds its folder's lock while it runs; the folder, with
// both pairs of files, goes at the next restart, or with the next run once the copy has ended. Where the copy's folder lies on another volume, the original's files cannot be moved
// there; the copy then deletes them, and the emptied folder, a moment after the original ends.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The copy's view of its original, as the original's command line passed it.
struct TCopyLink {
    std::string InstallFolder;  // the original's folder, with a trailing backslash
    void* Original = nullptr;   // an inherited handle to the original process
    void* Outcome = nullptr;    // the inherited writing end of the pipe the original reads
    std::vector<std::string> Options;  // the user's options, as the original read them
};

// The link when the arguments are those the original gives its copy; none otherwise (then the
// arguments are a user's, which the program ignores).
std::optional<TCopyLink> ReadCopyLink(const std::vector<std::string>& arguments);

// The uninstall with its whole console dialogue, given the script's path; returns the exit code.
using TUninstallRun = std::function<int(const std::string& scriptPath)>;

// The original's part: makes the copy, starts it with the user's Options and returns the exit
// code it reported. A copy that ended without reporting (it was stopped, or could not start) is
// a failure, which the original reports, ExitFatalError; the log then ends here. None when no
// copy could be started; the program then runs the uninstall itself.
std::optional<int> RunThroughCopy(const std::vector<std::string>& options);

// The copy's part: runs the uninstall, ends the log and, after a success, moves the original's
// files aside and removes the installation folder; then reports its exit code to the original. Returns the exit
// code.
int RunAsCopy(const TCopyLink& link, const TUninstallRun& uninstall);
