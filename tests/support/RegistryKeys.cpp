/*
 * Creates and removes registry keys for tests. Removal ignores the results of both calls, which is
 * why a missing key passes silently, while writing reports failure through its return value.
 */
#include "RegistryKeys.h"

#include "UniqueHandle.h"

void RemoveRegistryKey(HKEY root, const std::string& key)
{
    // RegDeleteTreeA surely empties the key; RegDeleteKeyA makes sure the key itself goes too.
    RegDeleteTreeA(root, key.c_str());
    RegDeleteKeyA(root, key.c_str());
}

bool WriteRegistryString(HKEY root, const std::string& key, const std::string& name, const std::string& value)
{
    UniqueHKey opened;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, opened.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size counts the terminating NUL, so "abc" is stored as 4 bytes.
    return RegSetValueExA(opened.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}
