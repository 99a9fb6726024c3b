// The registry keys a test sets up before a run and removes before and after it.
#pragma once

#include <windows.h>

#include <string>

// Removes the key with everything below it, for a test's own keys before and after it; a
// missing key is no failure.
void RemoveRegistryKey(HKEY root, const std::string& key);
// Creates the key as needed and sets a REG_SZ value; false when the system refuses.
bool WriteRegistryString(HKEY root, const std::string& key, const std::string& name, const std::string& value);
