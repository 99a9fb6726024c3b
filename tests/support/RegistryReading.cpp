#include "RegistryReading.h"

#include <stdexcept>

#include "UniqueHandle.h"

namespace {
// RegOpenKeyExA for reading; an empty owner when the key cannot be opened.
UniqueHKey OpenForReading(HKEY root, const std::string& key)
{
    UniqueHKey opened;
    // What a failed open leaves in the out-parameter is no key: it is dropped, never closed.
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.put()) != ERROR_SUCCESS) opened.release();
    return opened;
}

UniqueHKey CreateForWriting(HKEY root, const std::string& key)
{
    UniqueHKey created;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, created.put(), nullptr) !=
        ERROR_SUCCESS) {
        created.release();
        throw std::runtime_error("cannot create registry key " + key);
    }
    return created;
}
}

void PrintTo(const RegValue& value, std::ostream* out)
{
    *out << "{type " << value.type << ", bytes";
    for (unsigned char c : value.bytes) *out << ' ' << std::hex << static_cast<int>(c) << std::dec;
    *out << '}';
}

std::optional<RegValue> ReadRegistryValue(HKEY root, const std::string& key, const std::string& name)
{
    const UniqueHKey opened = OpenForReading(root, key);
    if (!opened) return std::nullopt;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(opened.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    // Another process may lengthen the value between the two reads (the list of operations at
    // restart is shared by every test): the read is repeated with the size it has now.
    for (;;) {
        std::string bytes(size, '\0');
        const LSTATUS status =
            RegQueryValueExA(opened.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&bytes[0]), &size);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return std::nullopt;
        bytes.resize(size);
        return RegValue{type, bytes};
    }
}

std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key, const std::string& name)
{
    const std::optional<RegValue> value = ReadRegistryValue(root, key, name);
    if (!value || value->type != REG_SZ) return std::nullopt;
    // The text ends at its first NUL, as a program reading the value would take it.
    return value->bytes.substr(0, value->bytes.find('\0'));
}

std::optional<uint32_t> ReadRegistryDword(HKEY root, const std::string& key, const std::string& name)
{
    const std::optional<RegValue> value = ReadRegistryValue(root, key, name);
    uint32_t number = 0;
    if (!value || value->type != REG_DWORD || value->bytes.size() != sizeof number) return std::nullopt;
    value->bytes.copy(reinterpret_cast<char*>(&number), sizeof number);
    return number;
}

bool RegistryKeyExists(HKEY root, const std::string& key) { return static_cast<bool>(OpenForReading(root, key)); }

void CreateRegistryKey(HKEY root, const std::string& key) { CreateForWriting(root, key); }

void WriteRegistryValue(HKEY root, const std::string& key, const std::string& name, const RegValue& value)
{
    const UniqueHKey created = CreateForWriting(root, key);
    if (RegSetValueExA(created.get(), name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.bytes.data()),
                       static_cast<DWORD>(value.bytes.size())) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set registry value " + name + " of " + key);
}

void DeleteRegistryTree(HKEY root, const std::string& key)
{
    // RegDeleteKeyA after the tree: the key itself goes too where RegDeleteTreeA only empties it.
    RegDeleteTreeA(root, key.c_str());
    RegDeleteKeyA(root, key.c_str());
}
