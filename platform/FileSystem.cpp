#include "FileSystem.h"

#include <windows.h>

#include <vector>

#include "DynamicLibrary.h"
#include "PathNames.h"

TFolderEnumeration::TFolderEnumeration(const std::string& pattern)
    : find_(FindFirstFileA(pattern.c_str(), &data_)), havePending_(static_cast<bool>(find_))
{
}

bool TFolderEnumeration::Next(TFolderEntry& entry)
{
    if (!havePending_) return false;
    entry.Name = data_.cFileName;
    entry.Attributes = data_.dwFileAttributes;
    havePending_ = FindNextFileA(find_.get(), &data_) != FALSE;
    return true;
}

uint32_t GetPathAttributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool SetPathAttributes(const std::string& path, uint32_t attributes)
{
    return SetFileAttributesA(path.c_str(), attributes) != FALSE;
}

namespace {
UniqueFile OpenLinkItself(const std::string& path, DWORD access);
}

bool SetLinkAttributes(const std::string& path, uint32_t attributes)
{
    UniqueFile link = OpenLinkItself(path, FILE_WRITE_ATTRIBUTES);
    if (!link) return false;
    // Zero times leave the dates as they are; zero attributes would too, so a link whose bits
    // are all cleared is given the neutral value instead.
    FILE_BASIC_INFO info = {};
    info.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(link.get(), FileBasicInfo, &info, sizeof info) != FALSE;
}

namespace {
UniqueFile OpenLinkItself(const std::string& path, DWORD access)
{
    return UniqueFile(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}
}

bool RemoveLink(const std::string& path)
{
    {
        UniqueFile link = OpenLinkItself(path, DELETE);
        FILE_DISPOSITION_INFO disposition = {TRUE};
        if (link && SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition, sizeof disposition))
            return true;
    }
    // Wine refuses the disposition of a link to a folder that is not empty, but removes such a
    // link through RemoveDirectoryA, as Windows does; whether the link is gone is the answer.
    RemoveDirectoryA(path.c_str());
    return GetPathAttributes(path) == NoAttributes;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

bool RemoveFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != FALSE; }

bool MakeFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != FALSE; }

bool IsExistingFolder(const std::string& path)
{
    const uint32_t attributes = GetPathAttributes(path);
    return attributes != NoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int32_t ReadFileDosDate(const std::string& fileName)
{
    UniqueFile file(CreateFileA(fileName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return -1;
    FILETIME written, local;
    WORD date, time;
    if (!GetFileTime(file.get(), nullptr, nullptr, &written) ||
        !FileTimeToLocalFileTime(&written, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return -1;
    return static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
}

namespace {
FILETIME ToFileTime(uint64_t value)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFF);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

uint64_t FromFileTime(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
}

bool DosDateTimeToUtc(int32_t dosDateTime, uint64_t& fileTime)
{
    const uint32_t value = static_cast<uint32_t>(dosDateTime);
    FILETIME local, written;
    if (!DosDateTimeToFileTime(static_cast<WORD>(value >> 16), static_cast<WORD>(value & 0xFFFF), &local) ||
        !LocalFileTimeToFileTime(&local, &written))
        return false;
    fileTime = FromFileTime(written);
    return true;
}

void WriteFileDosDate(const std::string& fileName, int32_t dosDateTime)
{
    UniqueFile file(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    uint64_t written = 0;
    if (DosDateTimeToUtc(dosDateTime, written)) {
        const FILETIME time = ToFileTime(written);
        SetFileTime(file.get(), nullptr, nullptr, &time);
    }
}

bool ReadFileStamp(const std::string& path, TFileStamp& stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    stamp.LastWrite = FromFileTime(data.ftLastWriteTime);
    stamp.Attributes = data.dwFileAttributes;
    return true;
}

bool WriteFileStamp(const std::string& path, const TFileStamp& stamp)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    bool timeSet = false;
    {
        UniqueFile file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        const FILETIME time = ToFileTime(stamp.LastWrite);
        timeSet = file && SetFileTime(file.get(), nullptr, nullptr, &time);
    }
    return SetFileAttributesA(path.c_str(), stamp.Attributes) && timeSet;
}

std::string ProgramFolder()
{
    const std::string path = ProgramFileName();
    const std::string::size_type end = path.find_last_of("\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string CurrentFolder()
{
    char buffer[MAX_PATH + 1];
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    return length == 0 || length > MAX_PATH ? std::string() : std::string(buffer, length);
}

bool SetCurrentFolder(const std::string& folder) { return SetCurrentDirectoryA(folder.c_str()) != FALSE; }

bool CopyFileReplacing(const std::string& source, const std::string& target)
{
    return CopyFileA(source.c_str(), target.c_str(), FALSE) != 0;
}

bool MoveFileReplacing(const std::string& source, const std::string& target)
{
    return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

TMoveOutcome MoveFileIfAbsent(const std::string& source, const std::string& target)
{
    if (MoveFileExA(source.c_str(), target.c_str(), 0)) return TMoveOutcome::Moved;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? TMoveOutcome::TargetExists
                                                                       : TMoveOutcome::Failed;
}

namespace {

// Every change to the list of operations at restart reads the whole registry value and writes it
// back, in MoveFileExA as in CancelAtRestart, so two processes changing it at once can each
// write back a list without the other's entries. Our processes (an install, the uninstaller's
// copy, a second setup) make each change while holding this mutex. The wait is bounded: a holder
// that hangs must not stop an uninstall, which then changes the list unguarded, as the system's
// own callers do.
const char* const RestartListMutexName = "Global\\Varnel.PendingFileRenameOperations";
constexpr DWORD RestartListWaitMs = 30000;

class TRestartListLock {
public:
    TRestartListLock() : mutex_(CreateMutexA(nullptr, FALSE, RestartListMutexName))
    {
        // An abandoned mutex is owned all the same: its holder ended, and each registry write
        // is whole, so the list it left is sound.
        const DWORD wait = mutex_ ? WaitForSingleObject(mutex_.get(), RestartListWaitMs) : WAIT_FAILED;
        owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    // The move's error code outlives the release, for the caller to report.
    ~TRestartListLock()
    {
        if (!owned_) return;
        const DWORD error = GetLastError();
        ReleaseMutex(mutex_.get());
        SetLastError(error);
    }
    TRestartListLock(const TRestartListLock&) = delete;
    TRestartListLock& operator=(const TRestartListLock&) = delete;

private:
    UniqueHandle mutex_;
    bool owned_ = false;
};

}  // namespace

bool RemoveAtRestart(const std::string& path)
{
    const TRestartListLock lock;
    return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool ReplaceAtRestart(const std::string& source, const std::string& target)
{
    const TRestartListLock lock;
    return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) != 0;
}

namespace {

const char* const SessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char* const PendingRenamesValue = "PendingFileRenameOperations";

// The list holds pairs of zero-terminated names, the source first, each in the system's form
// ("\\??\\C:\\..."); an empty target means deletion, a target beginning with "!" replacement.
std::vector<std::string> SplitMultiString(const std::vector<char>& data)
{
    std::vector<std::string> strings;
    std::string current;
    for (char c : data) {
        if (c != '\0') {
            current += c;
            continue;
        }
        strings.push_back(current);
        current.clear();
    }
    if (!current.empty()) strings.push_back(current);
    // The list ends with an empty string of its own, which is no pair's part.
    while (strings.size() % 2 != 0 && strings.back().empty()) strings.pop_back();
    return strings;
}

std::string WithoutSystemPrefix(const std::string& name)
{
    return name.rfind("\\??\\", 0) == 0 ? name.substr(4) : name;
}

bool SameFileName(const std::string& a, const std::string& b)
{
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace

bool CancelAtRestart(const std::string& path)
{
    const TRestartListLock lock;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SessionManagerKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const UniqueHKey owned(key);
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, PendingRenamesValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return true;
    std::vector<char> data(size);
    if (RegQueryValueExA(key, PendingRenamesValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    data.resize(size);
    const std::vector<std::string> strings = SplitMultiString(data);
    const std::string wanted = FullPathName(path);
    std::string kept;
    bool changed = false;
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
        if (SameFileName(WithoutSystemPrefix(strings[i]), wanted)) {
            changed = true;
            continue;
        }
        kept += strings[i] + '\0' + strings[i + 1] + '\0';
    }
    if (!changed) return true;
    if (kept.empty()) return RegDeleteValueA(key, PendingRenamesValue) == ERROR_SUCCESS;
    kept += '\0';
    return RegSetValueExA(key, PendingRenamesValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                          static_cast<DWORD>(kept.size())) == ERROR_SUCCESS;
}

bool IsFileInUse(const std::string& path)
{
    const HANDLE file = CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}
