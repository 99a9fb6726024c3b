#include "PrivateFolder.h"

#include <windows.h>
#include <ntsecapi.h>
#include <sddl.h>

#include <cstring>
#include <vector>

#include "Console.h"
#include "FileSystem.h"
#include "Format.h"
#include "Path.h"
#include "TextCompare.h"
#include "UniqueHandle.h"

namespace {
const char* const SCannotCreateFolder = "Cannot create folder %s";
const char* const SNoTemporaryFolder = "Cannot find the temporary folder";

// Owned by the Administrators group, which alone and SYSTEM have access; the protected list
// takes nothing from the temporary folder above. An owner may always rewrite the list, so the
// owner is the group too, never the user whose unelevated processes share the desktop.
const char* const AdministratorsOnly = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

const char* const NamePrefix = "vnl";

// Random bytes make the name; 64 bits of them are more than any guess can cover.
constexpr int NameBytes = 8;
// A collision with an existing name is all but impossible; a few draws settle it.
constexpr int NameAttempts = 16;

std::string TemporaryFolder()
{
    char buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length == 0 || length > MAX_PATH) throw EInOutError(SNoTemporaryFolder, GetLastError());
    return WithTrailingBackslash(std::string(buffer, length));
}

// A name for a new folder in Parent; raises when the system gives no random bytes.
std::string RandomName(const std::string& parent)
{
    unsigned char bytes[NameBytes] = {};
    if (!RtlGenRandom(bytes, sizeof bytes)) throw EInOutError(FormatText(SCannotCreateFolder, {parent}), GetLastError());
    static const char digits[] = "0123456789abcdef";
    std::string name = NamePrefix;
    for (unsigned char byte : bytes) {
        name += digits[byte >> 4];
        name += digits[byte & 15];
    }
    return name;
}

// CreateDirectoryA, with the administrators-only descriptor when the process is elevated.
// Fails, as CreateDirectoryA does, when the name exists already.
bool CreateFolder(const std::string& path, bool administratorsOnly)
{
    if (!administratorsOnly) return MakeFolder(path);
    UniqueLocalMemory descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(AdministratorsOnly, SDDL_REVISION_1,
                                                              reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put()),
                                                              nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    return CreateDirectoryA(path.c_str(), &attributes) != FALSE;
}

// The path with every short (8.3) name in it spelled out, with a trailing backslash; the
// temporary folder may be reported in short names and a program's path in long ones.
std::string LongPath(const std::string& path)
{
    char buffer[MAX_PATH + 1];
    const DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
    if (length == 0 || length > MAX_PATH) return WithTrailingBackslash(path);
    return WithTrailingBackslash(std::string(buffer, length));
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    TFolderEnumeration entries(folder + "*");
    TFolderEntry entry;
    while (entries.Next(entry))
        if ((entry.Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) files.push_back(folder + entry.Name);
    return files;
}
}

TPrivateFolder::TPrivateFolder()
{
    const std::string parent = TemporaryFolder();
    const bool administratorsOnly = ProcessIsElevated();
    DWORD errorCode = ERROR_ALREADY_EXISTS;
    std::string path;
    for (int attempt = 0; attempt < NameAttempts && errorCode == ERROR_ALREADY_EXISTS; ++attempt) {
        path = parent + RandomName(parent);
        if (CreateFolder(path, administratorsOnly)) {
            path_ = path + "\\";
            return;
        }
        errorCode = GetLastError();
    }
    throw EInOutError(FormatText(SCannotCreateFolder, {path}), errorCode);
}

TPrivateFolder::~TPrivateFolder()
{
    if (!path_.empty()) RemoveFolderAndFiles(path_);
}

bool IsPrivateFolder(const std::string& folder)
{
    const std::string path = WithTrailingBackslash(folder);
    const std::string parent = ExtractFolder(path.substr(0, path.size() - 1));
    const std::string name = path.substr(parent.size(), path.size() - parent.size() - 1);
    char temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof temporary, temporary);
    const bool inTemporary =
        length != 0 && length <= MAX_PATH && SameTextLocale(LongPath(parent), LongPath(std::string(temporary, length)));
    return inTemporary && name.size() == std::strlen(NamePrefix) + 2 * NameBytes && name.rfind(NamePrefix, 0) == 0;
}

void RemoveFolderAndFiles(const std::string& folder)
{
    const std::string prefix = WithTrailingBackslash(folder);
    for (const std::string& file : FilesIn(prefix)) {
        SetPathAttributes(file, FILE_ATTRIBUTE_NORMAL);
        RemoveFile(file);
    }
    RemoveFolder(prefix);
}

void RemoveFolderAndFilesAtRestart(const std::string& folder)
{
    const std::string prefix = WithTrailingBackslash(folder);
    // The folder goes last: the system removes these in the order they were named.
    for (const std::string& file : FilesIn(prefix)) RemoveAtRestart(file);
    RemoveAtRestart(prefix.substr(0, prefix.size() - 1));
}

bool ProcessIsElevated()
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}
