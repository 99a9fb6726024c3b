// The registry object: a root key and at most one open key, over the advapi32 registry calls.
#pragma once

#include <cstdint>
#include <string>

#include "Exception.h"
#include "UniqueHandle.h"

class ERegistryException : public Exception { public: using Exception::Exception; };

class TRegistry {
public:
    // Root key HKEY_CURRENT_USER, no key open.
    TRegistry();

    // The root key as the signed 32-bit value of its predefined handle (HKEY_LOCAL_MACHINE is
    // -2147483646). A different value closes the open key.
    void SetRootKey(int32_t rootKey);
    // True when the root key is HKEY_USERS, whose subkeys are the users' own roots.
    bool IsUsersRoot() const { return rootKey_ == HKEY_USERS; }

    // Opens, or with create also creates with every missing parent, the key at path. A path
    // beginning with "\" starts at the root key, any other at the open key (or the root key when
    // none is open). On failure the open key is unchanged and the result is false.
    bool OpenKey(const std::string& path, bool create);
    void CloseKey();
    bool HasOpenKey() const { return static_cast<bool>(currentKey_); }
    const std::string& CurrentPath() const { return currentPath_; }

    // Set a value of the open key; an empty name is the key's default value.
    // Raise "Failed to set data for '%s'" when the system refuses.
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int32_t value);
    void WriteBinaryData(const std::string& name, const void* data, uint32_t size);

    // Deletes the key at path (taken as for OpenKey) with its whole subtree and values. The
    // open key stays open. False when the key is missing or cannot be deleted.
    bool DeleteKey(const std::string& path);

private:
    HKEY StartKey(const std::string& path, std::string& relative) const;
    void WriteValue(const std::string& name, DWORD type, const void* data, DWORD size);

    HKEY rootKey_;
    UniqueHKey currentKey_;
    std::string currentPath_;
};
