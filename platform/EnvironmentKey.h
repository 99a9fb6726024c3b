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

class TEnvironmentKey {
public:
    // HKEY_CURRENT_USER\Environment, or for System the machine's environment under
    // HKEY_LOCAL_MACHINE. Raises ERegistryException "Can't open registry key %s" when the key
    // cannot be opened for writing (no rights).
    explicit TEnvironmentKey(bool system);

    // "HKEY_CURRENT_USER\Environment" and the like, for reports.
    static std::string Name(bool system);

    // False when the value is absent or unreadable.
    bool Read(const std::string& name, TEnvironmentValue& value) const;
    bool Write(const std::string& name, const TEnvironmentValue& value);
    bool Delete(const std::string& name);

private:
    UniqueHKey key_;
};

// Converts between the engine's ANSI texts and the registry's wide ones.
std::wstring WideText(const std::string& text);
std::string AnsiText(const std::wstring& text);
