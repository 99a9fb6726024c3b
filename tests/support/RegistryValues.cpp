/*
 * Answers questions about single registry values and keys through advapi32, turning a failed call
 * into an empty optional or false, so a test can compare the answer directly.
 */
#include "RegistryValues.h"

#include "UniqueHandle.h"

std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key, const std::string& name)
{
    // The size asked first includes the terminating null, which RegGetValueA guarantees.
    DWORD size = 0;
    if (RegGetValueA(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string data(size, '\0');
    if (RegGetValueA(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The size counts the terminator, so the text ends at the first NUL and not at the buffer's
    // end.
    data.resize(data.find('\0'));
    return data;
}

std::optional<uint32_t> ReadRegistryDword(HKEY root, const std::string& key, const std::string& name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueA(root, key.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

bool RegistryKeyExists(HKEY root, const std::string& key)
{
    UniqueHKey opened;
    return RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.put()) == ERROR_SUCCESS;
}
