// Registry values read back the way a user's tools see them, for checking what a run left.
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
