// A byte stream over a file opened with CreateFileA, never shared with other openers.
#pragma once

#include <string>

#include "FileSystem.h"
#include "Stream.h"
#include "UniqueHandle.h"

class TFileStream : public TStream {
public:
    enum class Mode {
        OpenRead,  // read access, OPEN_EXISTING; failure: "Cannot open file %s"
        OpenReadDenyWrite,  // as OpenRead, but others may read the file too (never write, delete
                            // or rename it) while it is open: a data file that Install.exe checked
                            // and holds stays as checked while the engine reads it
        Create,    // read, write and delete access; a new file, or one that replaces the file of the
                   // name (CREATE_NEW, then CREATE_ALWAYS); failure: "Cannot create file %s"
    };

    TFileStream(const std::string& fileName, Mode mode);

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    // GetLastError of the last Read or Write whose ReadFile or WriteFile failed.
    uint32_t FailureCode() const override { return failureCode_; }

    // Sets the last-write time (a DOS date-time in local time) and the attributes through the
    // open handle, in one call (SetFileInformationByHandle). An invalid date leaves the time as
    // it is; attributes 0 stand for "none". False when the system refuses either.
    bool SetDateAndAttributes(int32_t dosDateTime, uint32_t attributes);

    // Gives the open file (made with Mode::Create) the name Target, which may lie in another
    // folder of the same volume, through the handle (SetFileInformationByHandle, FileRenameInfo):
    // no second open of the file by its old name. Without Replace, TargetExists when a file or
    // folder of that name is there. The stream stays open and usable under the new name.
    TMoveOutcome MoveTo(const std::string& target, bool replace);

private:
    UniqueFile file_;
    uint32_t failureCode_ = 0;
};

