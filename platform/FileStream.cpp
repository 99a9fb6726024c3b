#include "FileStream.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Exception.h"
#include "FileSystem.h"
#include "Format.h"
#include "PathNames.h"


namespace {
// A new name is made with CREATE_NEW, and only a name that is taken with CREATE_ALWAYS: Wine
// truncates a file opened with CREATE_ALWAYS even when it has just made it, and ext4 answers a
// truncation to nothing by writing the file's data out when it is closed, in the closing call.
UniqueFile CreateReplacing(const std::string& fileName)
{
    const DWORD access = GENERIC_READ | GENERIC_WRITE | DELETE;
    UniqueFile file(CreateFileA(fileName.c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return file;
    return UniqueFile(CreateFileA(fileName.c_str(), access, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}
}  // namespace

TFileStream::TFileStream(const std::string& fileName, Mode mode)
{
    if (mode == Mode::OpenRead || mode == Mode::OpenReadDenyWrite) {
        const DWORD share = mode == Mode::OpenRead ? 0 : FILE_SHARE_READ;
        file_.reset(CreateFileA(fileName.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) {
            const DWORD error = GetLastError();  // before the message's allocations
            throw EFOpenError(FormatText(SFOpenError, {fileName}), error);
        }
    } else {
        file_ = CreateReplacing(fileName);
        if (!file_) {
            const DWORD error = GetLastError();
            throw EFCreateError(FormatText(SFCreateError, {fileName}), error);
        }
    }
}

int32_t TFileStream::Read(void* buffer, int32_t count)
{
    DWORD read = 0;
    failureCode_ = 0;
    if (count <= 0) return 0;
    if (!ReadFile(file_.get(), buffer, static_cast<DWORD>(count), &read, nullptr)) {
        failureCode_ = GetLastError();
        return 0;
    }
    return static_cast<int32_t>(read);
}

int32_t TFileStream::Write(const void* buffer, int32_t count)
{
    DWORD written = 0;
    failureCode_ = 0;
    if (count <= 0) return 0;
    if (!WriteFile(file_.get(), buffer, static_cast<DWORD>(count), &written, nullptr)) {
        failureCode_ = GetLastError();
        return 0;
    }
    return static_cast<int32_t>(written);
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin)
{
    static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    LARGE_INTEGER distance, position;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(file_.get(), distance, &position, methods[static_cast<int>(origin)]))
        return -1;
    return position.QuadPart;
}

bool TFileStream::SetDateAndAttributes(int32_t dosDateTime, uint32_t attributes)
{
    // Zero times and zero attributes mean "leave as is" to the call, hence the neutral value
    // for a file that is to have no attribute at all.
    FILE_BASIC_INFO info = {};
    uint64_t written = 0;
    if (DosDateTimeToUtc(dosDateTime, written)) info.LastWriteTime.QuadPart = static_cast<LONGLONG>(written);
    info.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file_.get(), FileBasicInfo, &info, sizeof info) != FALSE;
}

namespace {
// The name goes to the system as an NT path (\??\C:\...): the call takes it as it is, where a
// DOS path would depend on the system's version converting it. Empty when Path cannot be resolved.
std::wstring NtPathOf(const std::string& path)
{
    const std::string resolved = FullPathName(path);
    if (resolved.empty()) return std::wstring();
    const std::string full = "\\??\\" + resolved;
    const int length = MultiByteToWideChar(CP_ACP, 0, full.data(), static_cast<int>(full.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, full.data(), static_cast<int>(full.size()), &wide[0], length);
    return wide;
}
}  // namespace

TMoveOutcome TFileStream::MoveTo(const std::string& target, bool replace)
{
    const std::wstring name = NtPathOf(target);
    if (name.empty()) return TMoveOutcome::Failed;
    // FILE_RENAME_INFO ends in the name's first character; the name runs on past the structure.
    std::vector<unsigned char> block(offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(wchar_t));
    FILE_RENAME_INFO* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    info->FileName[name.size()] = L'\0';
    if (SetFileInformationByHandle(file_.get(), FileRenameInfo, info, static_cast<DWORD>(block.size())))
        return TMoveOutcome::Moved;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? TMoveOutcome::TargetExists
                                                                       : TMoveOutcome::Failed;
}
