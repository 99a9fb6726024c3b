// A folder of the process's own under the temporary folder, for files that a program extracts or
// copies and then loads or runs: nobody can foresee its name, it never existed before, and when
// the process runs elevated only administrators and SYSTEM may write into it. So no other
// process can place or swap a file there between writing and loading.
#pragma once

#include <string>

class TPrivateFolder {
public:
    // Creates the folder in the temporary folder (GetTempPathA) under a name made of random
    // bytes (RtlGenRandom); a name that exists already is never taken over, another is drawn.
    // Raises EInOutError with the system's error code when no folder can be made.
    TPrivateFolder();
    // Deletes the files in the folder and the folder itself; what is still in use stays.
    ~TPrivateFolder();
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    // The folder's full path with a trailing backslash; empty once released.
    const std::string& Path() const { return path_; }

    // Leaves the folder and its files to another owner: the destructor then removes nothing.
    void Release() { path_.clear(); }

private:
    std::string path_;
};

// True when Folder (with or without a trailing backslash) lies directly in the temporary folder
// and bears a name of the kind TPrivateFolder gives.
bool IsPrivateFolder(const std::string& folder);

// Deletes the files directly in Folder and then Folder itself, ignoring failures.
void RemoveFolderAndFiles(const std::string& folder);

// Has the files directly in Folder, and then Folder, deleted when the system next starts.
void RemoveFolderAndFilesAtRestart(const std::string& folder);

// True when the process runs with administrator rights in force (an elevated token).
bool ProcessIsElevated();
