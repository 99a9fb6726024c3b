/*
 * Wraps single Win32 file calls so that a refusal by the system comes back as false or an empty
 * string; the functions share no state and need no order.
 */
#include "FileOps.h"

#include <windows.h>

#include <vector>

std::string ProgramFolder()
{
    // Long module paths exist; grow the buffer until the name fits.
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::string();
        // A length equal to the buffer's size means the path was cut.
        if (length < buffer.size()) {
            std::string path(buffer.data(), length);
            std::string::size_type end = path.find_last_of("\\:");
            return end == std::string::npos ? std::string() : path.substr(0, end + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool CopyFileReplacing(const std::string& source, const std::string& target)
{
    return CopyFileA(source.c_str(), target.c_str(), FALSE) != 0;
}

bool DeleteFileQuietly(const std::string& path)
{
    return DeleteFileA(path.c_str()) != 0;
}

bool SetAttributesQuietly(const std::string& path, uint32_t attributes)
{
    return SetFileAttributesA(path.c_str(), attributes) != 0;
}

bool RemoveFolderQuietly(const std::string& path)
{
    return RemoveDirectoryA(path.c_str()) != 0;
}

bool MoveFileReplacing(const std::string& source, const std::string& target)
{
    // Without MOVEFILE_COPY_ALLOWED, moving a file to another volume fails.
    return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string CreateTemporaryFileIn(const std::string& folder)
{
    char path[MAX_PATH + 1];
    // The zero lets the system pick a free name and create the file at once, so the caller has a
    // real file to remove later.
    if (GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "vnl", 0, path) == 0)
        return std::string();
    return path;
}
