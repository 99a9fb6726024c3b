// Folder, file and process routines of the engine. None keeps state or reports progress; failures
// show only in the results, and the callers decide which results matter.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Called by WalkFolder for each entry: its full path (folder, backslash, name), every attribute
// bit the file system reports, and the caller's data pointer.
using TWalkFolderProc = void (*)(const std::string& path, uint32_t attributes, void* data);

enum TWalkMode : int {
    WalkFolderOnly = 0,     // the given folder's entries alone
    WalkContentsFirst = 1,  // sub-folders too, each one's contents before the sub-folder itself
    WalkFolderFirst = 2,    // sub-folders too, each sub-folder before its contents
};

// ExecAndWait's result when the program could not be started, or its end or exit code could not
// be obtained. A program that exits with this very code cannot be told apart.
constexpr uint32_t ExecFailed = 0x80000001;

// The folder part of a file's path, up to and including its last backslash or colon; empty
// for a bare name.
std::string FolderOfFile(const std::string& path);

// Path followed by one backslash, unless it is empty or already ends with one.
std::string AddTrailingBackslash(const std::string& path);
// Path without its last backslash; a drive root such as "C:\" keeps it, and "C:" becomes "C:\".
std::string RemoveTrailingBackslash(const std::string& path);

// Calls the callback for every entry of the folder except "." and ".." (hidden, system and folder
// entries included), and by the mode for the entries of its sub-folders. A folder that cannot be
// read yields nothing. An exception from the callback ends the walk and travels on to the caller.
void WalkFolder(const std::string& folder, TWalkFolderProc callback, void* data, int mode);

// Deletes every file directly in the folder, read-only and hidden ones included; sub-folders stay.
// False when any file could not be deleted; every file is tried.
bool DeleteFilesInFolder(const std::string& folder);
// Removes everything inside the folder, which itself stays. Junctions and symbolic links met
// inside are removed themselves; what they point to is never entered. False when any entry could
// not be removed; every entry is tried.
bool DeleteFolderContents(const std::string& folder);
// Removes the folder with everything inside it. When the contents cannot all be removed the
// folder stays and the result is false. A folder that is itself a junction or symbolic link is
// removed as a link, leaving what it points to alone.
bool DeleteFolderTree(const std::string& folder);
// True when the folder holds no entry at all, also when it does not exist.
bool IsFolderEmpty(const std::string& folder);
bool FolderExists(const std::string& folder);
// Creates the folder and every missing parent, outermost first. Failures are not reported: they
// show when a file cannot be created in the folder.
void EnsureFolder(const std::string& folder);
// EnsureFolder that tells which folders it created, outermost first.
std::vector<std::string> CreateMissingFolders(const std::string& folder);

// The engine's own files beside a target, named after it: the new version while it is being
// written (a temporary file), and the previous version kept aside while a run replaces it.
// A temporary file left by a killed run is stale and may go; a kept copy is the only copy of
// the previous version and is put back, never thrown away.
extern const char* const TemporaryFileSuffix;  // ".vnl-new"
extern const char* const KeptCopySuffix;       // ".vnl-old"
std::string TemporaryFileFor(const std::string& target);
std::string KeptCopyOf(const std::string& target);
// The new version of a file in use, waiting beside it for the restart that puts it in place.
extern const char* const WaitingFileSuffix;  // ".vnl-next"
std::string WaitingFileFor(const std::string& target);
// The target a kept copy belongs to; empty when the name is not a kept copy's.
std::string TargetOfKeptCopy(const std::string& keptCopy);
// Deletes every temporary file of the engine directly in the folder (read-only ones included).
void RemoveStaleTemporaryFiles(const std::string& folder);
// The full paths of the kept copies directly in the folder.
std::vector<std::string> KeptCopiesIn(const std::string& folder);

// A file that is deleted when the owner goes, unless released: what a failed write leaves.
class TTemporaryFile {
public:
    explicit TTemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

// The entries of one folder, read with one enumeration, so that a name that is not there costs
// no request of the file system. Stale temporary files met on the way are deleted.
class TFolderListing {
public:
    explicit TFolderListing(const std::string& folder);

    // The attributes of the entry Name, NoAttributes when there is none. A name the listing
    // cannot judge by its spelling alone (a path, a short name, characters outside ASCII,
    // trailing dots or blanks) is looked up in the file system as Path.
    uint32_t Attributes(const std::string& name, const std::string& path) const;
    // Records an entry that the run has made.
    void Note(const std::string& name, uint32_t attributes);

private:
    std::unordered_map<std::string, uint32_t> entries_;  // by name in upper case
};

// The file's last-write time as a DOS date-time in local time, or -1 when the file cannot be
// opened without sharing (missing, denied, or held open by another process).
int32_t GetFileDate(const std::string& fileName);
// Sets the file's last-write time from a DOS date-time in local time; does nothing when the file
// cannot be opened without sharing or the date is invalid.
void SetFileDate(const std::string& fileName, int32_t dateTime);

// Starts the command line and waits, without a time limit, for the program to end. An empty
// current folder keeps the caller's. The result is the program's exit code, or ExecFailed.
uint32_t ExecAndWait(const std::string& commandLine, const std::string& currentFolder,
                     uint16_t showCommand, HANDLE stdInput = nullptr, HANDLE stdOutput = nullptr,
                     HANDLE stdError = nullptr);
