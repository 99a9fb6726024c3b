// Files and folders by name: enumeration, attributes, deletion, folder creation and file dates,
// over the kernel32 file calls. Every operation reports failure through its result only.
#pragma once

#include <cstdint>
#include <string>

#include "UniqueHandle.h"

// GetFileAttributesA's answer for a name that cannot be read.
constexpr uint32_t NoAttributes = 0xFFFFFFFF;

struct TFolderEntry {
    std::string Name;     // the entry's name alone, without its folder
    uint32_t Attributes;  // every bit the file system reports
};

// The entries that match a pattern such as "C:\Apps\*.*", in the order the file system returns
// them, "." and ".." included, with any attribute (FindFirstFileA, FindNextFileA). The search is
// closed by the destructor; a pattern that matches nothing yields no entries.
class TFolderEnumeration {
public:
    explicit TFolderEnumeration(const std::string& pattern);
    bool Next(TFolderEntry& entry);

private:
    UniqueFind find_;
    WIN32_FIND_DATAA data_;
    bool havePending_;
};

// GetFileAttributesA; NoAttributes when the name cannot be read.
uint32_t GetPathAttributes(const std::string& path);
// SetFileAttributesA.
bool SetPathAttributes(const std::string& path, uint32_t attributes);
// Sets the attributes of a junction or symbolic link itself, never of what it points to: the
// link is opened with FILE_FLAG_OPEN_REPARSE_POINT and changed through its own handle.
bool SetLinkAttributes(const std::string& path, uint32_t attributes);
// DeleteFileA: one file, or a symbolic link to a file.
bool RemoveFile(const std::string& path);
// RemoveDirectoryA: one empty folder, or a junction or symbolic link to a folder (only the link).
bool RemoveFolder(const std::string& path);
// Removes a junction or symbolic link itself, never what it points to: the link is opened with
// FILE_FLAG_OPEN_REPARSE_POINT and marked for deletion through its own handle (DeleteFileA
// and RemoveDirectoryA may act on the link's target).
bool RemoveLink(const std::string& path);
// CreateDirectoryA with default security: one level, the parent must exist.
bool MakeFolder(const std::string& path);
// True when the name exists and is a folder.
bool IsExistingFolder(const std::string& path);

// The file's last-write time as a DOS date-time in local time. The file is opened for reading
// without sharing, so -1 also stands for a file that another process holds open.
int32_t ReadFileDosDate(const std::string& fileName);
// Sets the file's last-write time from a DOS date-time in local time. The file is opened for
// writing without sharing; a file that cannot be opened or an invalid date is left unchanged.
void WriteFileDosDate(const std::string& fileName, int32_t dosDateTime);

// The folder of the running program's executable file, up to and including its last
// backslash or colon.
std::string ProgramFolder();

// The process's current folder (GetCurrentDirectoryA), without a trailing backslash unless it
// is a drive's root; empty when it cannot be read.
std::string CurrentFolder();

// SetCurrentDirectoryA.
bool SetCurrentFolder(const std::string& folder);

// CopyFileA over an existing target.
bool CopyFileReplacing(const std::string& source, const std::string& target);

// MoveFileExA over an existing target.
bool MoveFileReplacing(const std::string& source, const std::string& target);

enum class TMoveOutcome { Moved, TargetExists, Failed };
// MoveFileExA that never replaces: TargetExists when a file or folder of the target's name is
// already there, so that the caller can decide what happens to it.
TMoveOutcome MoveFileIfAbsent(const std::string& source, const std::string& target);

// A file's last-write time (in the file system's 100-nanosecond units, UTC) and attributes.
struct TFileStamp {
    uint64_t LastWrite = 0;
    uint32_t Attributes = NoAttributes;
};

// GetFileAttributesExA: no open, so a file that another process holds can still be read.
bool ReadFileStamp(const std::string& path, TFileStamp& stamp);
// Gives the file back a stamp read earlier: the read-only bit is cleared first, so that the
// time can be written, and the attributes are set last.
bool WriteFileStamp(const std::string& path, const TFileStamp& stamp);

// A DOS date-time in local time as a file time in UTC; false for a value that is no date.
bool DosDateTimeToUtc(int32_t dosDateTime, uint64_t& fileTime);

// The three changes to the list of operations at the next restart below are made one at a time
// among the kit's processes (a named mutex), so that one process's entries never replace
// another's.
// MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT and no target: the file, or the empty folder, is
// deleted when the system next starts. Needs administrator rights.
bool RemoveAtRestart(const std::string& path);
// MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT and MOVEFILE_REPLACE_EXISTING: Source takes
// Target's place when the system next starts. Needs administrator rights.
bool ReplaceAtRestart(const std::string& source, const std::string& target);
// Takes back the operations scheduled for the next restart whose source is Path (a replacement
// or a deletion), by editing the list Windows keeps of them. True when none is left.
bool CancelAtRestart(const std::string& path);

// True when another process holds the file open without letting it be renamed or deleted.
bool IsFileInUse(const std::string& path);
