// Registry values read back the way a user's tools see them, for checking what a run left, and
// the keys a test sets up and removes.
// A missing key or value, or one of another type, is an expected answer: nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// A REG_SZ value, or nothing.
std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key, const std::string& name);
// A REG_DWORD value, or nothing.
std::optional<uint32_t> ReadRegistryDword(HKEY root, const std::string& key, const std::string& name);
bool RegistryKeyExists(HKEY root, const std::string& key);
// Removes the key with everything below it, for a test's own keys before and after it; a
// missing key is no failure.
void RemoveRegistryKey(HKEY root, const std::string& key);
// Creates the key as needed and sets a REG_SZ value; false when the system refuses.
bool WriteRegistryString(HKEY root, const std::string& key, const std::string& name, const std::string& value);
