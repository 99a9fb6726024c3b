#include "StopRequest.h"

#include <windows.h>

#include <atomic>
#include <memory>

#include "Format.h"
#include "PlatformMessages.h"
#include "UniqueHandle.h"

namespace {
std::atomic<TStopReason> Reason{TStopReason::None};
std::atomic<TStopListener> Listener{nullptr};

// Manual reset, never closed: a thread of Windows' may wait on it until the process ends.
HANDLE StopEvent()
{
    static const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

bool EndsTheProcess(DWORD event)
{
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI StopOnEvent(DWORD event)
{
    RequestStop(TStopReason::User);
    if (EndsTheProcess(event)) Sleep(INFINITE);  // the main thread ends the process
    return TRUE;
}

BOOL WINAPI IgnoreEvent(DWORD event)
{
    if (EndsTheProcess(event)) Sleep(INFINITE);
    return TRUE;
}

// What a reader thread shares with the thread that waits for it. Owned by both: whoever lets
// go last frees it, so a reader left behind after a stop never writes into freed memory.
struct TLineRead {
    TConsole* Console = nullptr;
    std::size_t MaxLength = 0;
    std::string Line;
    bool Failed = false;
    DWORD ErrorCode = 0;
    std::string ErrorMessage;
};

// True once a stop is requested. A request still being passed on to the listener is waited
// for, so that whoever acts on the answer finds the library told.
bool StopRequested()
{
    if (StopReason() == TStopReason::None) return false;
    WaitForSingleObject(StopEvent(), INFINITE);
    return true;
}

DWORD WINAPI ReadLineThread(void* parameter)
{
    const std::unique_ptr<std::shared_ptr<TLineRead>> owner(static_cast<std::shared_ptr<TLineRead>*>(parameter));
    TLineRead& read = **owner;
    try {
        read.Line = read.Console->ReadLine(read.MaxLength);
        if (read.Console->Interrupted()) RequestStop(TStopReason::User);
    } catch (const EInOutError& error) {
        read.Failed = true;
        read.ErrorCode = error.ErrorCode();
        read.ErrorMessage = error.Message();
    } catch (...) {
        read.Failed = true;
        read.ErrorCode = ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}
}

void StopOnConsoleEvents(TStopListener listener)
{
    Listener.store(listener);
    StopEvent();  // made now, not on the control handler's thread
    SetConsoleCtrlHandler(StopOnEvent, TRUE);
}

void IgnoreConsoleEvents() { SetConsoleCtrlHandler(IgnoreEvent, TRUE); }

void RequestStop(TStopReason reason) noexcept
{
    TStopReason none = TStopReason::None;
    if (!Reason.compare_exchange_strong(none, reason)) return;
    // The library learns of the stop before a thread waiting for it wakes up: woken at the folder
    // prompt, the main thread returns to the library, which must stop at once, not a step later.
    if (const TStopListener listener = Listener.load()) listener();
    SetEvent(StopEvent());
}

TStopReason StopReason() noexcept { return Reason.load(); }

std::optional<std::string> ReadLineUnlessStopped(TConsole& console, std::size_t maxLength)
{
    if (StopRequested()) return std::nullopt;
    auto read = std::make_shared<TLineRead>();
    read->Console = &console;
    read->MaxLength = maxLength;
    auto* threadShare = new std::shared_ptr<TLineRead>(read);
    const UniqueHandle thread(CreateThread(nullptr, 0, ReadLineThread, threadShare, 0, nullptr));
    if (!thread) {
        // Taken before anything else runs: freeing and formatting may change it.
        const DWORD errorCode = GetLastError();
        delete threadShare;
        throw EInOutError(FormatText(SConsoleError, {SConsoleRead}), errorCode);
    }
    const HANDLE events[] = {thread.get(), StopEvent()};
    const DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (woken != WAIT_OBJECT_0 || StopRequested()) return std::nullopt;
    if (read->Failed) throw EInOutError(read->ErrorMessage, read->ErrorCode);
    return read->Line;
}
