// The registry keys that hold the user's and the system's environment variables, read and
// written through the system's own wide-character texts, so that a value comes back byte for
// byte whatever characters it holds and however long it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Registry.h"
#include "UniqueHandle.h"

// A value as the registry holds it: its type and its bytes.
struct TEnvironmentValue {
    uint32_t Type = REG_SZ;
    std::vector<uint8_t> Data;

    bool IsText() const { return Type == REG_SZ || Type == REG_EXPAND_SZ; }
    // The text up to its terminating zero (or the end of the data, when it has none).
    std::wstring Text() const;
    // The text with its terminating zero as the value's data.
    void SetText(const std::wstring& text);
};

// Every method reports a failure in its result and raises nothing; the caller decides what a
// failure means and raises "Can't open registry key %s" or "Failed to set data for '%s'" itself.
class TEnvironmentKey {
public:
    // No key open until Open: reads and writes fail.
    TEnvironmentKey() = default;

    // Opens, creating it when missing, HKEY_CURRENT_USER\Environment, or for System the
    // machine's environment under HKEY_LOCAL_MACHINE, for reading and writing
    // (RegCreateKeyExW). The system's status, ERROR_SUCCESS when the key is open; on failure
    // (no rights) no key is open.
    [[nodiscard]] LONG Open(bool system);

    // "HKEY_CURRENT_USER\Environment" and the like, for reports.
    static std::string Name(bool system);

    // False when the value is absent or unreadable; the value is unchanged then.
    bool Read(const std::string& name, TEnvironmentValue& value) const;
    // RegSetValueExW's status, ERROR_SUCCESS when the value is written; ERROR_INVALID_HANDLE
    // when no key is open.
    [[nodiscard]] LONG Write(const std::string& name, const TEnvironmentValue& value);
    // True when the value is gone, also when there was none.
    bool Delete(const std::string& name);

private:
    UniqueHKey key_;
};

// Converts between the engine's ANSI texts and the registry's wide ones.
std::wstring WideText(const std::string& text);
std::string AnsiText(const std::wstring& text);
