// Owners for the window-system resources of the licence dialog, next to the platform's
// UniqueAny aliases for kernel handles.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "UniqueHandle.h"

struct WindowPolicy {  // CreateWindowExA: null on failure
    using Type = HWND;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DestroyWindow(h); }
};
struct GdiObjectPolicy {  // CreateFontIndirectA and other GDI objects; never stock objects
    using Type = HGDIOBJ;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};

using UniqueWindow = UniqueAny<WindowPolicy>;
using UniqueGdiObject = UniqueAny<GdiObjectPolicy>;

// A window class registered for as long as the object lives. A DLL's classes outlive the DLL
// unless it unregisters them, and a class left behind would point at the window procedure of
// an unloaded library the next time the plug-in is loaded.
class TWindowClassRegistration {
public:
    TWindowClassRegistration(HINSTANCE instance, const char* className, WNDPROC windowProc);
    ~TWindowClassRegistration();
    TWindowClassRegistration(const TWindowClassRegistration&) = delete;
    TWindowClassRegistration& operator=(const TWindowClassRegistration&) = delete;

    // False when the class could not be registered; a class that was already registered (a
    // dialog shown from inside another) counts as usable but is left for its owner to remove.
    explicit operator bool() const { return usable_; }

private:
    HINSTANCE instance_;
    const char* className_;
    bool usable_ = false;
    bool owned_ = false;
};

// Disables a window for as long as the object lives, as a modal window does to its owner.
// A window that was disabled already stays disabled afterwards.
class TDisabledWindow {
public:
    explicit TDisabledWindow(HWND window);
    ~TDisabledWindow();
    TDisabledWindow(const TDisabledWindow&) = delete;
    TDisabledWindow& operator=(const TDisabledWindow&) = delete;

private:
    HWND window_ = nullptr;  // the window to enable again, or null
};
