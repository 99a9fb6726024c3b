// Test fixture: the real Varnel.dll loaded from the test programs' folder, with callbacks
// that record what the library reports and answer its folder query.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VarnelApi.h"

class VarnelLibrary {
public:
    VarnelLibrary();
    ~VarnelLibrary();
    VarnelLibrary(const VarnelLibrary&) = delete;
    VarnelLibrary& operator=(const VarnelLibrary&) = delete;

    TInstallProc Install = nullptr;
    TUnInstallProc UnInstall = nullptr;
    TErrorStrProc ErrorStr = nullptr;
    TSetMsgProcProc SetMsgProc = nullptr;
    TSetQueryProcProc SetQueryProc = nullptr;

    // Registers both recording callbacks.
    void RecordCallbacks();

    static std::vector<std::string> messages;
    // The folders the query callback was offered, one per call.
    static std::vector<std::string> queries;
    // What the query callback writes into the buffer; nothing leaves it untouched.
    static std::optional<std::string> queryAnswer;

    static void VARNEL_CALL RecordMessage(const char* text);
    static void VARNEL_CALL AnswerQuery(char* buffer);

private:
    HMODULE module_ = nullptr;
};

// The text of a string value of the registry, or nothing when the key or value is missing.
std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key, const std::string& name);
// A REG_DWORD value, or nothing when the key or value is missing or of another type.
std::optional<uint32_t> ReadRegistryDword(HKEY root, const std::string& key, const std::string& name);
bool RegistryKeyExists(HKEY root, const std::string& key);
