/*
 * Pairs each change to the window system with its undoing in a destructor; the constructor records
 * whether there is anything to undo.
 */
#include "PalometHandles.h"

TWindowClassRegistration::TWindowClassRegistration(HINSTANCE instance, const char* className,
                                                   WNDPROC windowProc)
    : instance_(instance), className_(className)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // A system colour index must be raised by one to serve as a class brush, so that index 0
    // differs from null.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className;
    owned_ = RegisterClassExA(&windowClass) != 0;
    // The error code is read only after a failed registration, when it is meaningful.
    usable_ = owned_ || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

TWindowClassRegistration::~TWindowClassRegistration()
{
    if (owned_) UnregisterClassA(className_, instance_);
}

TDisabledWindow::TDisabledWindow(HWND window)
{
    if (window && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        window_ = window;
    }
}

TDisabledWindow::~TDisabledWindow()
{
    if (window_) EnableWindow(window_, TRUE);
}
