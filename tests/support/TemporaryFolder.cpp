/*
 * Points TMP and TEMP of the test process elsewhere, masks random folder names in text, and reads
 * or trims the system's list of removals at restart. The override saves both variables before it
 * changes them and restores them when destroyed, so nested overrides must end in reverse order.
 * One function decodes the list, and the waiting one polls it until the path turns up.
 */
#include "TemporaryFolder.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "FileSystem.h"
#include "RegistryReading.h"
#include "TestSupport.h"

namespace {
std::optional<std::string> Variable(const char* name)
{
    char value[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    // On success the length leaves out the NUL; for too small a buffer it is the size needed, so
    // only 1 to MAX_PATH marks a value that was read.
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return std::string(value, length);
}

void Restore(const char* name, const std::optional<std::string>& value)
{
    // A null value deletes the variable, so one that was unset before is unset again.
    SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
}

bool IsHexDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}
}

TTemporaryFolderOverride::TTemporaryFolderOverride(const std::string& folder)
    : tmp_(Variable("TMP")), temp_(Variable("TEMP"))
{
    CreateDirectoryA(folder.c_str(), nullptr);
    SetEnvironmentVariableA("TMP", folder.c_str());
    SetEnvironmentVariableA("TEMP", folder.c_str());
}

TTemporaryFolderOverride::~TTemporaryFolderOverride()
{
    Restore("TMP", tmp_);
    Restore("TEMP", temp_);
}

std::string MaskPrivateFolders(std::string text, const std::string& temporaryFolder)
{
    const std::string prefix = temporaryFolder + "\\vnl";
    constexpr std::size_t Digits = 16;
    for (std::string::size_type at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        const std::string digits = text.substr(at + prefix.size(), Digits);
        if (digits.size() == Digits && IsHexDigits(digits)) text.replace(at, prefix.size() + Digits, "<private>");
    }
    return text;
}

std::vector<std::string> PendingRemovalsAtRestart()
{
    std::vector<std::string> paths;
    const std::optional<RegValue> value = ReadRegistryValue(
        HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", "PendingFileRenameOperations");
    if (!value || value->type != REG_MULTI_SZ) return paths;
    const std::string& data = value->bytes;
    // Pairs of source and target; an empty target means deletion.
    std::vector<std::string> strings;
    for (std::string::size_type at = 0; at < data.size();) {
        const std::string::size_type end = data.find('\0', at);
        // Without a further NUL, end is npos and the count runs to the end of the data.
        strings.push_back(data.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // The list's closing NUL adds an empty string without a partner, which the bound i + 1 leaves
    // out.
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
        if (strings[i].empty() || !strings[i + 1].empty()) continue;
        const std::string& source = strings[i];
        paths.push_back(source.rfind("\\??\\", 0) == 0 ? source.substr(4) : source);
    }
    return paths;
}

bool AwaitRemovalAtRestart(const std::string& path)
{
    return WaitUntil([&] {
        const std::vector<std::string> pending = PendingRemovalsAtRestart();
        return std::find(pending.begin(), pending.end(), path) != pending.end();
    });
}

void ForgetRemovalAtRestart(const std::string& folder)
{
    // The names come from the folder as it stands, so it must still exist here.
    for (const std::string& name : FolderEntries(folder)) CancelAtRestart(folder + "\\" + name);
    CancelAtRestart(folder);
}
