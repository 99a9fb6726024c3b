// The library's exports: the boundary between the front ends' C strings and callbacks and the
// engine. Nothing thrown inside may cross it: every failure becomes a false result and a text
// that ErrorStr hands out.
#define VARNEL_BUILDING_LIBRARY
#include "VarnelImports.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "Format.h"
#include "UInstaller.h"
#include "UPathMacros.h"
#include "UMessages.h"

namespace {

TMsgProc MsgProc = nullptr;
TQueryProc QueryProc = nullptr;
std::string ErrorText;
// Set by the front end's thread and, to stop a run, by its console control handler's thread.
std::atomic<uint32_t> RunOptions{0};
int32_t LastRunResult = 0;

bool RunOptionSet(uint32_t option)
{
    return (RunOptions.load() & option) != 0;
}

// Keeps the run's result code for RunResult, whichever way the run ends.
class TResultKeeper {
public:
    explicit TResultKeeper(const TInstaller& installer) : installer_(installer) { LastRunResult = 0; }
    ~TResultKeeper() { LastRunResult = installer_.ResultCode(); }
    TResultKeeper(const TResultKeeper&) = delete;
    TResultKeeper& operator=(const TResultKeeper&) = delete;

private:
    const TInstaller& installer_;
};

std::string FromCString(const char* text)
{
    return text ? std::string(text) : std::string();
}

void RelayMessage(const std::string& text)
{
    if (MsgProc)
        MsgProc(text.c_str());
}

void RelayQueryPath(std::string& path)
{
    if (!QueryProc)
        return;  // nobody to ask: the proposal stands, however long
    char buffer[VarnelQueryBufferSize + 1] = {};
    if (path.size() > VarnelQueryBufferSize - 1)
        throw EInstallError(FormatText(SFolderTooLong, {path}));
    std::memcpy(buffer, path.data(), path.size());
    QueryProc(buffer);
    // A callback that filled all 261 characters without a terminating zero still gets its text.
    path.assign(buffer, strnlen(buffer, VarnelQueryBufferSize));
}

// Keeps the text for ErrorStr. Copying it may itself run out of memory; the short fallback
// text fits the string's own storage, so storing it cannot fail in turn.
void KeepErrorText(const char* text) noexcept
{
    try {
        ErrorText = text;
    } catch (...) {
        ErrorText.clear();
        ErrorText.append(SOutOfMemory);
    }
}

// Runs one engine call and turns whatever it throws into a false result with a message: the
// callers are C code with a run-time of their own, which no exception may reach.
template <typename Run>
VarnelBool Guarded(Run run) noexcept
{
    try {
        run();
        return VarnelTrue;
    } catch (const Exception& error) {
        KeepErrorText(error.Message().c_str());
    } catch (const std::bad_alloc&) {
        KeepErrorText(SOutOfMemory);
    } catch (const std::exception& error) {
        KeepErrorText(error.what());
    } catch (...) {
        KeepErrorText(SUnexpectedInternalError);
    }
    return VarnelFalse;
}

}  // namespace

extern "C" {

VarnelBool VARNEL_CALL Install(const char* scriptFile, const char* dataFile, const char* installPath)
{
    return Guarded([&] {
        TInstaller installer;
        TResultKeeper keeper(installer);
        installer.OnMessage = RelayMessage;
        installer.OnQueryPath = RelayQueryPath;
        installer.AllowDowngrade = RunOptionSet(VarnelOptionAllowDowngrade);
        installer.Silent = RunOptionSet(VarnelOptionSilent);
        installer.StopRequested = [] { return RunOptionSet(VarnelOptionStop); };
        installer.InstallFromScript(FromCString(scriptFile), FromCString(dataFile),
                                    FromCString(installPath));
    });
}

VarnelBool VARNEL_CALL UnInstall(const char* scriptFile)
{
    return Guarded([&] {
        TInstaller installer;
        TResultKeeper keeper(installer);
        installer.OnMessage = RelayMessage;
        installer.Silent = RunOptionSet(VarnelOptionSilent);
        installer.UninstallFromScript(FromCString(scriptFile));
    });
}

const char* VARNEL_CALL ErrorStr()
{
    return ErrorText.c_str();
}

void VARNEL_CALL SetMsgProc(TMsgProc proc)
{
    MsgProc = proc;
}

void VARNEL_CALL SetQueryProc(TQueryProc proc)
{
    QueryProc = proc;
}

int32_t VARNEL_CALL RunResult()
{
    return LastRunResult;
}

void VARNEL_CALL SetRunOptions(uint32_t options)
{
    RunOptions.store(options);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    try {
        if (reason == DLL_PROCESS_ATTACH)
            CreatePathMacros();
        else if (reason == DLL_PROCESS_DETACH) {
            FreePathMacros();
            std::string().swap(ErrorText);
        }
    } catch (...) {
        return FALSE;  // a library without its macro table must not load
    }
    return TRUE;
}

}  // extern "C"
