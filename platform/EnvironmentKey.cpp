/*
 * Reads, writes and deletes single registry values as raw bytes with their type, and converts text
 * between the ANSI code page and the registry's wide characters. Open picks one key, and its
 * handle then serves Read, Write and Delete, so it has to succeed before them. Value names pass
 * through WideText on each call, while a value's bytes go through unconverted.
 */
#include "EnvironmentKey.h"

#include <cstring>

namespace {
const char* const UserKey = "Environment";
const char* const SystemKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
}

std::wstring TEnvironmentValue::Text() const
{
    // The division drops an odd last byte: 7 bytes give 3 characters.
    std::wstring text(Data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(&text[0], Data.data(), text.size() * sizeof(wchar_t));
    const std::wstring::size_type end = text.find(L'\0');
    if (end != std::wstring::npos) text.resize(end);
    return text;
}

void TEnvironmentValue::SetText(const std::wstring& text)
{
    // The zero fill already supplies the terminator: "ab" makes 6 bytes, the last two zero. Type
    // is untouched, so an expandable value stays expandable.
    Data.assign((text.size() + 1) * sizeof(wchar_t), 0);
    if (!text.empty()) std::memcpy(Data.data(), text.data(), text.size() * sizeof(wchar_t));
}

LONG TEnvironmentKey::Open(bool system)
{
    const HKEY root = system ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const std::wstring path = WideText(system ? SystemKey : UserKey);
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE,
                           nullptr, key_.put(), nullptr);
}

std::string TEnvironmentKey::Name(bool system)
{
    return system ? std::string("HKEY_LOCAL_MACHINE\\") + SystemKey : std::string("HKEY_CURRENT_USER\\") + UserKey;
}

// Asked for its size first and read again when it grew in between.
bool TEnvironmentKey::Read(const std::string& name, TEnvironmentValue& value) const
{
    const std::wstring wideName = WideText(name);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key_.get(), wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return false;
        std::vector<uint8_t> data(size);
        const LONG status =
            RegQueryValueExW(key_.get(), wideName.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        // The value grew after its size was asked, so the loop asks again, for at most four
        // rounds.
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return false;
        // The value may also have shrunk, so only the bytes delivered are kept.
        data.resize(size);
        value.Type = type;
        value.Data = std::move(data);
        return true;
    }
    return false;
}

LONG TEnvironmentKey::Write(const std::string& name, const TEnvironmentValue& value)
{
    if (!key_) return ERROR_INVALID_HANDLE;
    return RegSetValueExW(key_.get(), WideText(name).c_str(), 0, value.Type,
                          value.Data.empty() ? nullptr : value.Data.data(), static_cast<DWORD>(value.Data.size()));
}

bool TEnvironmentKey::Delete(const std::string& name)
{
    const LONG status = RegDeleteValueW(key_.get(), WideText(name).c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::wstring WideText(const std::string& text)
{
    if (text.empty()) return std::wstring();
    // With the length passed explicitly, the count includes no terminator; a zero length would
    // make the call fail, hence the early return.
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
    return wide;
}

// Characters the ANSI code page lacks are replaced by a substitute, so converting back with
// WideText may not restore the text.
std::string AnsiText(const std::wstring& text)
{
    if (text.empty()) return std::string();
    const int size =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &ansi[0], size, nullptr, nullptr);
    return ansi;
}
