// Stopping a run from outside: Ctrl+C, Ctrl+Break, the closing of the console window, the end of
// the session. Windows reports each on a thread of its own while the main thread may be inside
// the library or waiting at the folder prompt; the request is kept here, signalled as an event,
// and handed to whoever must act on it.
#pragma once

#include <optional>
#include <string>

#include "Console.h"

enum class TStopReason {
    None,
    User,        // a console control event: the user stopped the run
    EndOfInput,  // the input ended where an answer was needed
};

// Called once, on the thread that made the first request, so that the library learns of it
// before anyone waiting for the request wakes up.
using TStopListener = void (*)();

// Console control events become stop requests by the user. For the closing of the console and
// the end of the session, after which Windows ends the process once the handler returns, the
// handler does not return: the main thread finishes the run and ends the process itself.
void StopOnConsoleEvents(TStopListener listener);

// Console control events are ignored (the uninstall, which cannot be undone, is finished), and
// the closing of the console waits for the end of the run as far as Windows lets it.
void IgnoreConsoleEvents();

// Records the first request; later ones change nothing.
void RequestStop(TStopReason reason) noexcept;
TStopReason StopReason() noexcept;

// One line of the console's input, as ReadLine gives it; none when a stop was requested before
// or while waiting, and then only once the listener has heard of it (a reader left waiting on the
// input ends with the process). Input errors pass out as EInOutError.
std::optional<std::string> ReadLineUnlessStopped(TConsole& console, std::size_t maxLength);
