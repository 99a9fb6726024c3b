// A folder of the process's own under the temporary folder, for files that a program extracts or
// copies and then loads or runs: nobody can foresee its name, it never existed before, and when
// the process runs elevated only administrators and SYSTEM may write into it. So no other
// process can place or swap a file there between writing and loading.
//
// Its owner keeps the file "Owner.lock" in it open without delete sharing for as long as it uses
// the folder. A process that ended, however it ended, holds nothing; so a later run can tell the
// folders of killed runs (which may hold a whole data blob) from those in use, and removes them.
#pragma once

#include <string>

#include "UniqueHandle.h"

class TPrivateFolder {
public:
    // Removes the stale private folders of the temporary folder (GetTempPathA), then creates one
    // there under a name made of random bytes (RtlGenRandom), with its lock held; a name that
    // exists already is never taken over, another is drawn. Raises EInOutError with the system's
    // error code when no folder can be made.
    TPrivateFolder();
    // Lets go of the lock, then deletes the files in the folder and the folder itself; what is
    // still in use stays.
    ~TPrivateFolder();
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    // The folder's full path with a trailing backslash; empty once released.
    const std::string& Path() const { return path_; }

    // Leaves the folder and its files to another owner, which takes the lock itself
    // (HoldPrivateFolder) while this one still holds it: the destructor then removes nothing.
    void Release() { path_.clear(); }

private:
    std::string path_;
    UniqueFile lock_;
};

// Takes the lock of Folder, a private folder that another process made and hands over, for as
// long as the handle lives; empty when it cannot be opened.
UniqueFile HoldPrivateFolder(const std::string& folder);

// Removes every folder of the temporary folder that bears a private folder's name and whose lock
// nobody holds: its owner is gone. A folder in use, a link and anything of another name stay.
void RemoveStalePrivateFolders();

// True when Folder (with or without a trailing backslash) lies directly in the temporary folder
// and bears a name of the kind TPrivateFolder gives.
bool IsPrivateFolder(const std::string& folder);

// Deletes the files directly in Folder and then Folder itself, ignoring failures.
void RemoveFolderAndFiles(const std::string& folder);

// Has the files directly in Folder, and then Folder, deleted when the system next starts.
void RemoveFolderAndFilesAtRestart(const std::string& folder);

// True when the process runs with administrator rights in force (an elevated token).
bool ProcessIsElevated();
