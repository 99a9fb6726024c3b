// The registry object: a root key and at most one open key, over the advapi32 registry calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Exception.h"
#include "UniqueHandle.h"

class ERegistryException : public Exception { public: using Exception::Exception; };

// Raises ERegistryException "Failed to set data for '<name>'", with status as its error code,
// unless status is ERROR_SUCCESS: for callers to whom a value not written ends the work.
void CheckValueWritten(LONG status, const std::string& name);

class TRegistry;

// Told of the changes a registry object makes, so that they can be undone: a key is reported
// after it was created, a value before it is written (the open key is the value's key then).
class TRegistryWatcher {
public:
    virtual ~TRegistryWatcher() = default;
    virtual void KeyCreated(int32_t rootKey, const std::string& path) = 0;
    virtual void ValueWriting(TRegistry& registry, const std::string& name) = 0;
};

// Every method reports a failure in its result and raises nothing of its own; the caller decides
// what a failure means. Only a watcher's exception passes through.
class TRegistry {
public:
    // Root key HKEY_CURRENT_USER, no key open.
    TRegistry();

    // The root key as the signed 32-bit value of its predefined handle (HKEY_LOCAL_MACHINE is
    // -2147483646). A different value closes the open key.
    void SetRootKey(int32_t rootKey);
    int32_t RootKey() const;

    // The watcher is not owned; null (the default) watches nothing. With a watcher, a key path
    // is created one level at a time, so that each key made is known.
    void SetWatcher(TRegistryWatcher* watcher) { watcher_ = watcher; }
    // True when the root key is HKEY_USERS, whose subkeys are the users' own roots.
    bool IsUsersRoot() const { return rootKey_ == HKEY_USERS; }

    // Opens, or with create also creates with every missing parent, the key at path. A path
    // beginning with "\" starts at the root key, any other at the open key (or the root key when
    // none is open). The system's status, ERROR_SUCCESS when the key is open; on failure the
    // open key is unchanged.
    [[nodiscard]] LONG OpenKey(const std::string& path, bool create);
    void CloseKey();
    bool HasOpenKey() const { return static_cast<bool>(currentKey_); }
    const std::string& CurrentPath() const { return currentPath_; }

    // Set a value of the open key (RegSetValueExA); an empty name is the key's default value.
    // The result is the system's status, ERROR_SUCCESS when the value is written;
    // ERROR_INVALID_HANDLE when no key is open.
    [[nodiscard]] LONG WriteString(const std::string& name, const std::string& value);
    [[nodiscard]] LONG WriteExpandString(const std::string& name, const std::string& value);
    [[nodiscard]] LONG WriteInteger(const std::string& name, int32_t value);
    [[nodiscard]] LONG WriteBinaryData(const std::string& name, const void* data, uint32_t size);

    // The type and data of a value of the open key; false when it is missing or unreadable.
    bool ReadValue(const std::string& name, uint32_t& type, std::vector<uint8_t>& data) const;
    // Writes a value of any type into the open key, or deletes one; false on failure, no error.
    bool WriteRawValue(const std::string& name, uint32_t type, const std::vector<uint8_t>& data);
    bool DeleteValue(const std::string& name);

    // Deletes the key at path (taken as for OpenKey) with its whole subtree and values. The
    // open key stays open. False when the key is missing or cannot be deleted.
    bool DeleteKey(const std::string& path);

private:
    HKEY StartKey(const std::string& path, std::string& relative) const;
    LONG WriteValue(const std::string& name, DWORD type, const void* data, DWORD size);
    LONG CreateKeyLevels(HKEY start, const std::string& basePath, const std::string& relative, UniqueHKey& opened);

    HKEY rootKey_;
    UniqueHKey currentKey_;
    std::string currentPath_;
    TRegistryWatcher* watcher_ = nullptr;
};
