#include "PrivateFolder.h"

#include <windows.h>
#include <ntsecapi.h>
#include <sddl.h>

#include <cstring>
#include <vector>

#include "Console.h"
#include "FileSystem.h"
#include "Format.h"
#include "PlatformMessages.h"
#include "Path.h"
#include "TextCompare.h"
#include "UniqueHandle.h"

namespace {

// Owned by the Administrators group, which alone and SYSTEM have access; the protected list
// takes nothing from the temporary folder above. An owner may always rewrite the list, so the
// owner is the group too, never the user whose unelevated processes share the desktop.
const char* const AdministratorsOnly = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

const char* const NamePrefix = "vnl";
const char* const LockFileName = "Owner.lock";

// Random bytes make the name; 64 bits of them are more than any guess can cover.
constexpr int NameBytes = 8;
// A collision with an existing name is all but impossible; a few draws settle it.
constexpr int NameAttempts = 16;

std::string TemporaryFolder()
{
    char buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length == 0 || length > MAX_PATH) {
        // A path too long for the buffer is no failed call: it has a code of its own.
        const DWORD error = length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW;
        throw EInOutError(SNoTemporaryFolder, error);
    }
    return WithTrailingBackslash(std::string(buffer, length));
}

// A name for a new folder in Parent; raises when the system gives no random bytes.
std::string RandomName(const std::string& parent)
{
    unsigned char bytes[NameBytes] = {};
    if (!RtlGenRandom(bytes, sizeof bytes)) {
        const DWORD error = GetLastError();  // before the message's allocations
        throw EInOutError(FormatText(SCannotCreateFolder, {parent}), error);
    }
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

// Readers may share the lock (the owner and the copy it hands the folder to); nobody may delete
// it while it is open.
UniqueFile OpenLock(const std::string& folder, DWORD disposition)
{
    return UniqueFile(CreateFileA((WithTrailingBackslash(folder) + LockFileName).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool HasPrivateFolderName(const std::string& name)
{
    if (name.size() != std::strlen(NamePrefix) + 2 * NameBytes || name.rfind(NamePrefix, 0) != 0) return false;
    return name.find_first_not_of("0123456789abcdef", std::strlen(NamePrefix)) == std::string::npos;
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
    RemoveStalePrivateFolders();
    const std::string parent = TemporaryFolder();
    const bool administratorsOnly = ProcessIsElevated();
    DWORD errorCode = ERROR_ALREADY_EXISTS;
    std::string path;
    for (int attempt = 0; attempt < NameAttempts && errorCode == ERROR_ALREADY_EXISTS; ++attempt) {
        path = parent + RandomName(parent);
        if (!CreateFolder(path, administratorsOnly)) {
            errorCode = GetLastError();
            continue;
        }
        // Another run's sweep may claim the folder before its lock exists (the lock is then
        // there, or the folder gone); then another name is drawn.
        lock_ = OpenLock(path, CREATE_NEW);
        if (lock_) {
            path_ = path + "\\";
            return;
        }
        const DWORD lockError = GetLastError();
        if (lockError != ERROR_FILE_EXISTS && lockError != ERROR_PATH_NOT_FOUND && lockError != ERROR_SHARING_VIOLATION) {
            errorCode = lockError;
            RemoveFolder(path);
        }
    }
    throw EInOutError(FormatText(SCannotCreateFolder, {path}), errorCode);
}

TPrivateFolder::~TPrivateFolder()
{
    lock_.reset();
    if (!path_.empty()) RemoveFolderAndFiles(path_);
}

UniqueFile HoldPrivateFolder(const std::string& folder) { return OpenLock(folder, OPEN_EXISTING); }

void RemoveStalePrivateFolders()
{
    char buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length == 0 || length > MAX_PATH) return;
    const std::string parent = WithTrailingBackslash(std::string(buffer, length));
    std::vector<std::string> candidates;
    TFolderEntry entry;
    for (TFolderEnumeration entries(parent + NamePrefix + "*"); entries.Next(entry);) {
        // A link is never followed: what it points to is nobody's private folder.
        const bool plainFolder = (entry.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                 (entry.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        if (plainFolder && HasPrivateFolderName(entry.Name)) candidates.push_back(parent + entry.Name + "\\");
    }
    for (const std::string& folder : candidates) {
        // Claims the folder: the lock opens without sharing only when nobody holds it, and a
        // folder still being made gets one, so that its maker draws another name. Nobody can
        // take the folder up again while the claim lasts.
        UniqueFile claim(CreateFileA((folder + LockFileName).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (!claim) continue;
        RemoveFolderAndFiles(folder);  // all but the claimed lock, which goes when closed
        claim.reset();
        RemoveFolder(folder);
    }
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
    return inTemporary && HasPrivateFolderName(name);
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
