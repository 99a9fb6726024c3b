/*
 * Opens, creates, reads, writes and deletes registry keys and values relative to a root key or to
 * the open key. StartKey decides where a path begins, for OpenKey and DeleteKey alike; OpenKey
 * then sets the open key and its path together, and the value methods act on that key. The typed
 * writers go through WriteValue, which tells the watcher first, while WriteRawValue, DeleteValue
 * and DeleteKey change the registry without telling it.
 */
#include "Registry.h"

#include <vector>

#include "Format.h"
#include "PlatformMessages.h"

namespace {

// The script gives root keys as signed 32-bit handle values; on 64-bit Windows the predefined
// handles are those values sign-extended.
HKEY RootKeyHandle(int32_t value)
{
    // Going through intptr_t extends the sign: -2147483646 (0x80000002) becomes 0xFFFFFFFF80000002
    // in a 64-bit process.
    return reinterpret_cast<HKEY>(static_cast<intptr_t>(value));
}

// Deletes every subkey of key, from the last index to the first, then the key itself.
bool DeleteKeyTree(HKEY parent, const std::string& relative)
{
    {
        // The inner block closes this handle before the key is deleted below, since a deleted key
        // lingers until its last handle is closed. If the key can't be opened, the deletion is
        // still tried and gives the result.
        UniqueHKey key;
        if (RegOpenKeyExA(parent, relative.c_str(), 0, KEY_ALL_ACCESS, key.put()) == ERROR_SUCCESS) {
            DWORD subKeys = 0, maxNameLength = 0;
            if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, &maxNameLength, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
                // The reported maximum leaves out the terminating null, hence the extra character.
                std::vector<char> name(maxNameLength + 1);
                // Deleting a subkey moves those after it down by one; counting down, the indexes
                // still to come stay valid, and a subkey that can't be deleted is passed over.
                for (DWORD index = subKeys; index-- > 0;) {
                    DWORD length = static_cast<DWORD>(name.size());
                    if (RegEnumKeyExA(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr,
                                      nullptr) == ERROR_SUCCESS)
                        DeleteKeyTree(key.get(), std::string(name.data(), length));
                }
            }
        }
    }
    // RegDeleteKeyA refuses a key that still has subkeys, so a failure further down shows up here
    // as false, with part of the subtree already gone.
    return RegDeleteKeyA(parent, relative.c_str()) == ERROR_SUCCESS;
}
}

TRegistry::TRegistry() : rootKey_(HKEY_CURRENT_USER) {}

int32_t TRegistry::RootKey() const
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(rootKey_));
}

void TRegistry::SetRootKey(int32_t rootKey)
{
    const HKEY handle = RootKeyHandle(rootKey);
    // Setting the same root again keeps the open key; a different one must close it, because
    // currentPath_ is counted from the old root.
    if (handle == rootKey_) return;
    CloseKey();
    rootKey_ = handle;
}

HKEY TRegistry::StartKey(const std::string& path, std::string& relative) const
{
    if (!path.empty() && path[0] == '\\') {
        relative = path.substr(1);
        return rootKey_;
    }
    relative = path;
    return currentKey_ ? currentKey_.get() : rootKey_;
}

LONG TRegistry::OpenKey(const std::string& path, bool create)
{
    std::string relative;
    const HKEY start = StartKey(path, relative);
    UniqueHKey opened;
    LONG status;
    // Also true for a path without a leading backslash when no key is open, so the new path then
    // replaces currentPath_ instead of extending it.
    const bool fromRoot = start == rootKey_;
    if (create && !relative.empty() && watcher_)
        status = CreateKeyLevels(start, fromRoot ? std::string() : currentPath_, relative, opened);
    else if (create && !relative.empty())
        status = RegCreateKeyExA(start, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, opened.put(), nullptr);
    else
        status = RegOpenKeyExA(start, relative.c_str(), 0, KEY_ALL_ACCESS, opened.put());
    // The members change only after this check, which is what keeps the former key open on
    // failure.
    if (status != ERROR_SUCCESS) return status;

    // With "Software" open, "A\B" gives "Software\A\B", while "\A\B" gives "A\B".
    currentPath_ = fromRoot ? relative : currentPath_ + "\\" + relative;
    currentKey_ = std::move(opened);
    return ERROR_SUCCESS;
}

// An existing key is opened in one call. A missing one is created level by level from the
// start key, each level reported to the watcher when it is new; the levels above the last are
// only asked for the right to create below them.
LONG TRegistry::CreateKeyLevels(HKEY start, const std::string& basePath, const std::string& relative,
                                UniqueHKey& opened)
{
    if (RegOpenKeyExA(start, relative.c_str(), 0, KEY_ALL_ACCESS, opened.put()) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    UniqueHKey parent;
    std::string path = basePath;
    // For "A\B" (size 3) the first pass takes "A" with end 1, the second "B" with end 3 as the
    // last level; begin then becomes 4 and the loop stops.
    for (std::string::size_type begin = 0; begin <= relative.size();) {
        std::string::size_type end = relative.find('\\', begin);
        if (end == std::string::npos) end = relative.size();
        const bool last = end == relative.size();
        const std::string level = relative.substr(begin, end - begin);
        path += (path.empty() ? "" : "\\") + level;
        UniqueHKey key;
        DWORD disposition = 0;
        const LONG status = RegCreateKeyExA(parent ? parent.get() : start, level.c_str(), 0, nullptr,
                                            REG_OPTION_NON_VOLATILE, last ? KEY_ALL_ACCESS : KEY_CREATE_SUB_KEY,
                                            nullptr, key.put(), &disposition);
        // Levels made before a failure stay in the registry, but the watcher has already been told
        // of each.
        if (status != ERROR_SUCCESS) return status;
        // RegCreateKeyExA also opens a level that exists, so the disposition tells the new ones
        // apart. The path reported counts from the root key.
        if (disposition == REG_CREATED_NEW_KEY) watcher_->KeyCreated(RootKey(), path);
        // Must follow the creation, which still needed the handle of the level above.
        parent = std::move(key);
        begin = end + 1;
    }
    opened = std::move(parent);
    return ERROR_SUCCESS;
}

void TRegistry::CloseKey()
{
    currentKey_.reset();
    currentPath_.clear();
}

void CheckValueWritten(LONG status, const std::string& name)
{
    if (status != ERROR_SUCCESS)
        throw ERegistryException(FormatText(SRegSetDataFailed, {name}), static_cast<uint32_t>(status));
}

LONG TRegistry::WriteValue(const std::string& name, DWORD type, const void* data, DWORD size)
{
    // Checked before the watcher is called, so that it isn't told of a write that has no key to go
    // to.
    if (!currentKey_) return ERROR_INVALID_HANDLE;
    // Comes before the write so that the watcher can still read the old value. It is told even if
    // the write then fails.
    if (watcher_) watcher_->ValueWriting(*this, name);
    return RegSetValueExA(currentKey_.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

LONG TRegistry::WriteString(const std::string& name, const std::string& value)
{
    // The size of a string value includes its terminating null: "abc" is stored as 4 bytes.
    return WriteValue(name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

LONG TRegistry::WriteExpandString(const std::string& name, const std::string& value)
{
    return WriteValue(name, REG_EXPAND_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

LONG TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    return WriteValue(name, REG_DWORD, &value, sizeof value);
}

LONG TRegistry::WriteBinaryData(const std::string& name, const void* data, uint32_t size)
{
    return WriteValue(name, REG_BINARY, data, size);
}

bool TRegistry::ReadValue(const std::string& name, uint32_t& type, std::vector<uint8_t>& data) const
{
    if (!currentKey_) return false;
    DWORD valueType = 0;
    DWORD size = 0;
    // The first query gets only the size, the second the data. If the value grows in between, the
    // second fails and the result is false; type is then unchanged, though data may have been
    // resized.
    if (RegQueryValueExA(currentKey_.get(), name.c_str(), nullptr, &valueType, nullptr, &size) != ERROR_SUCCESS)
        return false;
    data.resize(size);
    if (RegQueryValueExA(currentKey_.get(), name.c_str(), nullptr, &valueType, data.data(), &size) != ERROR_SUCCESS)
        return false;
    // Cuts the buffer to what the second query returned, in case the value has shrunk.
    data.resize(size);
    type = valueType;
    return true;
}

bool TRegistry::WriteRawValue(const std::string& name, uint32_t type, const std::vector<uint8_t>& data)
{
    // Calls the system directly instead of WriteValue, so a watcher can use it without being
    // called again.
    return currentKey_ && RegSetValueExA(currentKey_.get(), name.c_str(), 0, type, data.data(),
                                         static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const std::string& name)
{
    return currentKey_ && RegDeleteValueA(currentKey_.get(), name.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::DeleteKey(const std::string& path)
{
    std::string relative;
    const HKEY start = StartKey(path, relative);
    // An empty name, or one of backslashes alone, would stand for the starting key itself: its
    // whole subtree would go.
    if (relative.find_first_not_of('\\') == std::string::npos) return false;
    return DeleteKeyTree(start, relative);
}
