// Driving Palomet.dll's licence window from a second thread while the test's own thread sits in
// ShowText or ShowFile, the way a user would: look at the window, then press something.
#pragma once

#include <windows.h>

#include <functional>
#include <iosfwd>
#include <string>
#include <thread>
#include <vector>

#include "IntfPalomet.h"
#include "UniqueHandle.h"

// Palomet.dll loaded from the test program's folder.
class PalometLibrary {
public:
    PalometLibrary();
    HMODULE Module() const { return module_.get(); }
    // The library's answer to CreateIntfObject; intf is set only on success.
    HRESULT Create(const GUID& interfaceId, void** intf) const;
    // The same, with the pointers passed as they are, null ones included.
    HRESULT CreateRaw(const GUID* interfaceId, void** intf) const;
    // A fresh ILicenseDialog; fails the test when there is none.
    ILicenseDialog* NewDialog() const;

private:
    UniqueModule module_;
    TCreateIntfObject createIntfObject_ = nullptr;
};

// Waits on its own thread for a visible licence window with the given caption, then hands it
// to act. The destructor waits for the thread; Found says whether the window ever came.
class DialogDriver {
public:
    DialogDriver(std::string caption, std::function<void(HWND)> act);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    bool Found();

private:
    void Run(const std::string& caption, const std::function<void(HWND)>& act);

    bool found_ = false;
    std::thread thread_;
};

// What a user can press or do to end the dialog.
enum class DialogAction { ClickAccept, ClickRefuse, ClickClose, CloseMessage, CloseBox, Escape };
const char* ActionName(DialogAction action);
void Perform(HWND window, DialogAction action);

// A key as the keyboard sends it, alone or with Alt held down.
struct Key {
    WORD virtualKey;
    bool alt;
};
// Posts the messages that pressing and releasing each key in turn produces, addressed to the
// control that has the keyboard focus in the window's thread when the call starts.
void PressKeys(HWND window, const std::vector<Key>& keys);
// Waits up to a few seconds for the window to go; false when it is still there.
bool WaitUntilGone(HWND window);

// What the window shows, read through messages as any other program could.
std::string WindowText(HWND window);
bool HasControl(HWND window, int controlId);
std::string ControlText(HWND window, int controlId);
RECT WindowRect(HWND window);
// Rectangles compare as a whole, and a failure shows both as {left, top, right, bottom}.
bool operator==(const RECT& a, const RECT& b);
void PrintTo(const RECT& rect, std::ostream* out);
// True when the font of the control draws narrow and wide letters equally wide.
bool DrawsFixedPitch(HWND control);

// The desktop the test program's windows live on: one of the program's own, so that its
// windows meet no other program's, and Wine starts a desktop process for it that uses this
// program's X display. (Wine's default desktop belongs to whichever program came first,
// possibly one without a display, and then no window can be created at all.)
// The test program's main thread joins it before the first test; DialogDriver's thread too.
HDESK TestDesktop();

// A caption of the current test's own, so that windows of tests running side by side never
// meet.
std::string TestCaption();
