// Test fixture: the real Varnel.dll loaded from the test programs' folder, with callbacks
// that record what the library reports and answer its folder query.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "UniqueHandle.h"
#include "VarnelApi.h"

class VarnelLibrary {
public:
    VarnelLibrary() { Load(); }
    VarnelLibrary(const VarnelLibrary&) = delete;
    VarnelLibrary& operator=(const VarnelLibrary&) = delete;

    TInstallProc Install = nullptr;
    TUnInstallProc UnInstall = nullptr;
    TErrorStrProc ErrorStr = nullptr;
    TSetMsgProcProc SetMsgProc = nullptr;
    TSetQueryProcProc SetQueryProc = nullptr;
    TRunResultProc RunResult = nullptr;
    TSetRunOptionsProc SetRunOptions = nullptr;

    // Registers both recording callbacks.
    void RecordCallbacks();
    // Unloads the library and loads it again, so that its state (callbacks, error text) is
    // that of a fresh process; the records are emptied as at the first load.
    void Reload();

    static std::vector<std::string> messages;
    // The folders the query callback was offered, one per call.
    static std::vector<std::string> queries;
    // What the query callback writes into the buffer; nothing leaves it untouched.
    static std::optional<std::string> queryAnswer;

    static void VARNEL_CALL RecordMessage(const char* text);
    static void VARNEL_CALL AnswerQuery(char* buffer);

private:
    void Load();

    UniqueModule module_;
};
