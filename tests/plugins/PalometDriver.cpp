/*
 * Loads Palomet.dll, finds and works its window from a second thread, and gives the test program a
 * desktop of its own. A DialogDriver starts looking as soon as it is constructed, so a test
 * creates it before the call that blocks in the dialog and asks Found afterwards. Clicks and text
 * reads are sent and wait for the window's thread, while key presses are posted to its message
 * queue.
 */
#include "PalometDriver.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "PalometControls.h"
#include "TestSupport.h"

PalometLibrary::PalometLibrary() : module_(LoadLibraryA((TestProgramFolder() + "\\Palomet.dll").c_str()))
{
    if (!module_) throw std::runtime_error("cannot load Palomet.dll");
    createIntfObject_ = reinterpret_cast<TCreateIntfObject>(
        reinterpret_cast<void*>(GetProcAddress(module_.get(), CreateIntfObjectName)));
    if (!createIntfObject_) throw std::runtime_error("Palomet.dll has no CreateIntfObject");
}

HRESULT PalometLibrary::Create(const GUID& interfaceId, void** intf) const
{
    return createIntfObject_(&interfaceId, intf);
}

HRESULT PalometLibrary::CreateRaw(const GUID* interfaceId, void** intf) const
{
    return createIntfObject_(interfaceId, intf);
}

ILicenseDialog* PalometLibrary::NewDialog() const
{
    void* intf = nullptr;
    EXPECT_EQ(S_OK, Create(IID_ILicenseDialog, &intf));
    // EXPECT_EQ only records a failure and goes on, so the throw keeps a null pointer from the
    // caller, who has to release the reference returned.
    if (!intf) throw std::runtime_error("no ILicenseDialog");
    return static_cast<ILicenseDialog*>(intf);
}

// The thread starts inside the initialiser list, so found_ must be declared before thread_ to be
// set first. The lambda holds its own copies of caption and act, because Run uses them after the
// constructor has returned.
DialogDriver::DialogDriver(std::string caption, std::function<void(HWND)> act)
    : thread_([this, caption, act] { Run(caption, act); })
{
}

DialogDriver::~DialogDriver()
{
    // act may write to locals of the test, so the thread has to end before they go.
    if (thread_.joinable()) thread_.join();
}

bool DialogDriver::Found()
{
    // After the join, found_ and whatever act wrote can be read without a data race.
    if (thread_.joinable()) thread_.join();
    return found_;
}

// The window is looked for every few milliseconds: it shows only after its controls are
// complete, so a visible window is ready to be read and pressed.
void DialogDriver::Run(const std::string& caption, const std::function<void(HWND)>& act)
{
    // FindWindowA searches only the desktop of the calling thread.
    SetThreadDesktop(TestDesktop());
    const DWORD deadline = GetTickCount() + 30000;
    while (GetTickCount() < deadline) {
        const HWND window = FindWindowA(PalometWindowClass, caption.c_str());
        if (window && IsWindowVisible(window)) {
            found_ = true;
            act(window);
            return;
        }
        Sleep(10);
    }
}

const char* ActionName(DialogAction action)
{
    switch (action) {
    case DialogAction::ClickAccept: return "click I accept";
    case DialogAction::ClickRefuse: return "click I do not accept";
    case DialogAction::ClickClose: return "click Close";
    case DialogAction::CloseMessage: return "WM_CLOSE";
    case DialogAction::CloseBox: return "close box";
    case DialogAction::Escape: return "Escape";
    }
    return "?";
}

void Perform(HWND window, DialogAction action)
{
    const auto click = [window](int controlId) { SendMessageA(GetDlgItem(window, controlId), BM_CLICK, 0, 0); };
    switch (action) {
    case DialogAction::ClickAccept: click(PalometAcceptId); break;
    case DialogAction::ClickRefuse: click(PalometRefuseId); break;
    case DialogAction::ClickClose: click(PalometCloseId); break;
    case DialogAction::CloseMessage: SendMessageA(window, WM_CLOSE, 0, 0); break;
    case DialogAction::CloseBox: SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case DialogAction::Escape:  // the key as it arrives while the text has the focus
        // Posted, so that the dialog's message loop gets to see the key; a sent message would go
        // straight to the text control's window procedure.
        PostMessageA(GetDlgItem(window, PalometTextId), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        break;
    }
}

void PressKeys(HWND window, const std::vector<Key>& keys)
{
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    const HWND focus = thread.hwndFocus ? thread.hwndFocus : window;
    for (const Key& key : keys) {
        // The key's repeat count (1) and scan code, Alt's context bit, and for the release the
        // previous-state and transition bits, as the system fills them in.
        const LPARAM down = 1 | (static_cast<LPARAM>(MapVirtualKeyA(key.virtualKey, MAPVK_VK_TO_VSC)) << 16) |
                            (key.alt ? (1 << 29) : 0);
        // For Enter, with scan code 0x1C, down is 0x001C0001 and up is 0xC01C0001.
        const LPARAM up = down | static_cast<LPARAM>(0xC0000000u);
        PostMessageA(focus, key.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key.virtualKey, down);
        PostMessageA(focus, key.alt ? WM_SYSKEYUP : WM_KEYUP, key.virtualKey, up);
    }
}

bool WaitUntilGone(HWND window)
{
    const DWORD deadline = GetTickCount() + 30000;
    while (IsWindow(window)) {
        if (GetTickCount() > deadline) return false;
        Sleep(10);
    }
    return true;
}

std::string WindowText(HWND window)
{
    const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    // One more byte for the terminating null, which WM_GETTEXT writes but does not count: "Terms."
    // needs 7 bytes and reports 6 copied.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(copied));
    return text;
}

bool HasControl(HWND window, int controlId) { return GetDlgItem(window, controlId) != nullptr; }

std::string ControlText(HWND window, int controlId)
{
    const HWND control = GetDlgItem(window, controlId);
    return control ? WindowText(control) : "";
}

RECT WindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// GoogleTest finds this by argument-dependent lookup, so it has to be in the global namespace, as
// RECT is.
void PrintTo(const RECT& rect, std::ostream* out)
{
    *out << '{' << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << '}';
}

bool DrawsFixedPitch(HWND control)
{
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    // WM_GETFONT answers null for a control that draws with the system font.
    const HGDIOBJ previous = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    SIZE narrow = {}, wide = {};
    GetTextExtentPoint32A(dc, "iiiiiiii", 8, &narrow);
    GetTextExtentPoint32A(dc, "WWWWWWWW", 8, &wide);
    // The font belongs to the control: it is taken out of the DC before the DC is deleted, and is
    // not deleted itself.
    SelectObject(dc, previous);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return narrow.cx == wide.cx;
}

namespace {
class TestDesktopEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string name = "palomet-tests-" + std::to_string(GetCurrentProcessId());
        desktop_ = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        ASSERT_NE(nullptr, desktop_) << "cannot create desktop " << name;
        // This fails for a thread that already has windows, so it has to come before a test
        // creates one.
        ASSERT_TRUE(SetThreadDesktop(desktop_));
    }
    HDESK desktop_ = nullptr;
};

// Registered while the program's statics are initialised, before the tests run. GoogleTest owns
// the object; the pointer is kept only so that TestDesktop can reach the handle.
TestDesktopEnvironment* const desktopEnvironment =
    static_cast<TestDesktopEnvironment*>(::testing::AddGlobalTestEnvironment(new TestDesktopEnvironment));
}  // namespace

HDESK TestDesktop() { return desktopEnvironment->desktop_; }

std::string TestCaption()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("License ") + info->test_suite_name() + "." + info->name();
}
