// The registry as a test sees it: values read back and keys made or removed through advapi32
// itself, never through the product's registry object, so that what the product wrote is judged
// by code other than its own. Every key opened here is closed by its owner on every path.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

// A value as the registry holds it: its type and its bytes (a string's closing NUL included).
struct RegValue {
    DWORD type;
    std::string bytes;
    bool operator==(const RegValue& other) const { return type == other.type && bytes == other.bytes; }
};

// Prints the bytes in hexadecimal, for the failure messages of GoogleTest.
void PrintTo(const RegValue& value, std::ostream* out);

// A value of Key below Root; nothing when the key or the value is missing.
std::optional<RegValue> ReadRegistryValue(HKEY root, const std::string& key, const std::string& name);
// The text of a REG_SZ value; nothing when the key or value is missing or of another type.
std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key, const std::string& name);
// A REG_DWORD value; nothing when the key or value is missing or of another type.
std::optional<uint32_t> ReadRegistryDword(HKEY root, const std::string& key, const std::string& name);
bool RegistryKeyExists(HKEY root, const std::string& key);

// Creates Key with every missing parent. Raises std::runtime_error when the system refuses.
void CreateRegistryKey(HKEY root, const std::string& key);
// Creates Key as needed and sets one of its values. Raises std::runtime_error on failure.
void WriteRegistryValue(HKEY root, const std::string& key, const std::string& name, const RegValue& value);
// Deletes Key with its whole subtree; a missing key is no failure.
void DeleteRegistryTree(HKEY root, const std::string& key);

// A registry subtree of the test's own, deleted when created and when destroyed.
class ScratchKey {
public:
    ScratchKey(HKEY root, std::string path) : root_(root), path_(std::move(path)) { Delete(); }
    ~ScratchKey() { Delete(); }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    void Delete() const { DeleteRegistryTree(root_, path_); }

private:
    HKEY root_;
    std::string path_;
};
