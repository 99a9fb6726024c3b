#include "ULicenseWindow.h"

#include <algorithm>
#include <cstring>

#include "IntfPalomet.h"
#include "PalometControls.h"
#include "PalometHandles.h"

// The module this code lives in: the window class belongs to the plug-in, not to the program.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {
constexpr int Margin = 8;
constexpr int ButtonWidth = 110;
constexpr int ButtonHeight = 26;

HINSTANCE PluginInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

HFONT DialogFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// A fixed-pitch font as tall as the dialog font, so both modes look alike apart from the pitch.
UniqueGdiObject CreateFixedPitchFont()
{
    LOGFONTA font = {};
    GetObjectA(DialogFont(), sizeof(font), &font);
    LOGFONTA fixed = {};
    fixed.lfHeight = font.lfHeight;
    fixed.lfCharSet = DEFAULT_CHARSET;
    fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lstrcpynA(fixed.lfFaceName, "Courier New", LF_FACESIZE);
    return UniqueGdiObject(CreateFontIndirectA(&fixed));
}

void SetFont(HWND control, HFONT font) { SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE); }
}  // namespace

int32_t TLicenseWindow::ShowModal(HWND parent, int left, int top, const std::string& caption,
                                  const std::string& text)
{
    // Declared in the order of their lifetimes: the class outlives the window, the font
    // outlives the controls that use it, and the parent is enabled again before the window
    // goes, so that activation returns to it.
    TWindowClassRegistration windowClass(PluginInstance(), PalometWindowClass, WindowProc);
    if (!windowClass) return E_FAIL;
    UniqueGdiObject fixedFont;
    if (layout_.fixedPitch) fixedFont = CreateFixedPitchFont();
    const HFONT textFont = fixedFont ? static_cast<HFONT>(fixedFont.get()) : DialogFont();

    const RECT place = PlaceOnScreen(left, top);
    UniqueWindow window(CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, PalometWindowClass,
                                        caption.c_str(),
                                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN,
                                        place.left, place.top, place.right - place.left, place.bottom - place.top,
                                        parent, nullptr, PluginInstance(), this));
    if (!window) return E_FAIL;
    if (!CreateControls(textFont, text)) return E_FAIL;
    ArrangeControls();

    TDisabledWindow disabledParent(parent);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    SetFocus(GetDlgItem(window_, PalometTextId));
    RunMessageLoop();
    return outcome_;
}

// Nothing may unwind into the system's frames that called the procedure: a failure ends the
// dialog as not shown.
LRESULT CALLBACK TLicenseWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    TLicenseWindow* self = nullptr;
    try {
        if (message == WM_NCCREATE) {
            self = static_cast<TLicenseWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
            self->window_ = window;
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        self = reinterpret_cast<TLicenseWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (!self) return DefWindowProcA(window, message, wParam, lParam);
        return self->HandleMessage(window, message, wParam, lParam);
    } catch (...) {
        if (self) self->Finish(E_FAIL);
        return 0;
    }
}

LRESULT TLicenseWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) HandleCommand(LOWORD(wParam));
        return 0;
    case WM_CLOSE:  // the close box, Alt+F4, or a program asking the window to close
        Finish(LicenseRefused);
        return 0;
    case WM_SIZE:
        ArrangeControls();
        return 0;
    case WM_ACTIVATE:  // the focus leaves with the window and comes back where it was
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (IsChild(window, focus)) lastFocus_ = focus;
        }
        break;
    case WM_SETFOCUS:  // never the window itself: the keys would reach no control
        SetFocus(lastFocus_ && IsChild(window, lastFocus_) ? lastFocus_ : GetDlgItem(window, PalometTextId));
        return 0;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = {PalometMinimumWidth, PalometMinimumHeight};
        return 0;
    }
    case WM_CTLCOLORSTATIC:  // a read-only edit control asks here; a text reads best on white
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == PalometTextId) {
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_NCDESTROY:
        window_ = nullptr;
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void TLicenseWindow::HandleCommand(int controlId)
{
    switch (controlId) {
    case PalometAcceptId:
        Finish(LicenseAccepted);
        break;
    case PalometRefuseId:
    case PalometCloseId:
    case IDCANCEL:  // what the dialog keyboard interface makes of Escape
        Finish(LicenseRefused);
        break;
    case PalometHelpId:
        // The help handler comes as a bare IUnknown: no method of it is part of the contract,
        // so the button is offered as the interface promises and calls nothing.
        break;
    }
}

// The asked-for rectangle, shrunk to the work area when larger and moved into it when it
// sticks out, so that the buttons can always be reached.
RECT TLicenseWindow::PlaceOnScreen(int left, int top) const
{
    RECT place = {left, top, left + layout_.width, top + layout_.height};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoA(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &monitor)) return place;
    const RECT& work = monitor.rcWork;
    const int width = std::max<int>(std::min<int>(layout_.width, work.right - work.left), PalometMinimumWidth);
    const int height = std::max<int>(std::min<int>(layout_.height, work.bottom - work.top), PalometMinimumHeight);
    const int x = std::max<int>(std::min<int>(left, work.right - width), work.left);
    const int y = std::max<int>(std::min<int>(top, work.bottom - height), work.top);
    return {x, y, x + width, y + height};
}

bool TLicenseWindow::CreateControls(HFONT textFont, const std::string& text)
{
    // Preformatted (fixed-pitch) texts keep their lines and scroll sideways; others wrap.
    DWORD textStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
    if (layout_.fixedPitch) textStyle |= WS_HSCROLL | ES_AUTOHSCROLL;
    const HWND textBox = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", textStyle, 0, 0, 0, 0, window_,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(PalometTextId)),
                                         PluginInstance(), nullptr);
    if (!textBox) return false;
    SetFont(textBox, textFont);
    // Without this a multi-line edit control may stop at 32K characters.
    SendMessageA(textBox, EM_SETLIMITTEXT, 0, 0);
    if (!SetWindowTextA(textBox, text.c_str())) return false;

    if (layout_.acceptMode) {
        if (!CreateButton(PalometAcceptId, PalometAcceptText)) return false;
        if (!CreateButton(PalometRefuseId, PalometRefuseText)) return false;
    } else {
        if (!CreateButton(PalometCloseId, PalometCloseText)) return false;
    }
    if (layout_.helpButton && !CreateButton(PalometHelpId, PalometHelpText)) return false;
    return true;
}

HWND TLicenseWindow::CreateButton(int controlId, const char* caption)
{
    const HWND button = CreateWindowExA(0, "BUTTON", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                        0, 0, ButtonWidth, ButtonHeight, window_,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                                        PluginInstance(), nullptr);
    if (button) SetFont(button, DialogFont());
    return button;
}

// The text fills the window above a row of buttons: Help on the left, the closing buttons on
// the right, the refusing one rightmost.
void TLicenseWindow::ArrangeControls()
{
    RECT client;
    if (!window_ || !GetClientRect(window_, &client)) return;
    const int buttonTop = client.bottom - Margin - ButtonHeight;
    const auto place = [&](int controlId, int x, int y, int width, int height) {
        if (const HWND control = GetDlgItem(window_, controlId))
            MoveWindow(control, x, y, width, height, TRUE);
    };
    place(PalometTextId, Margin, Margin, std::max<int>(client.right - 2 * Margin, 0),
          std::max<int>(buttonTop - 2 * Margin, 0));
    const int rightmost = client.right - Margin - ButtonWidth;
    place(PalometRefuseId, rightmost, buttonTop, ButtonWidth, ButtonHeight);
    place(PalometAcceptId, rightmost - Margin - ButtonWidth, buttonTop, ButtonWidth, ButtonHeight);
    place(PalometCloseId, rightmost, buttonTop, ButtonWidth, ButtonHeight);
    place(PalometHelpId, Margin, buttonTop, ButtonWidth, ButtonHeight);
}

// Runs until the window has an outcome. A WM_QUIT closes the window as a refusal and is posted
// again, so that the program's own loop still sees it.
void TLicenseWindow::RunMessageLoop()
{
    MSG message;
    while (!finished_) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            Finish(LicenseRefused);
            break;
        }
        if (HandleKeyboard(message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The keyboard interface, handled here before any control sees the key: the read-only text
// would keep Tab, Enter and Escape for itself, and the system's dialog handling would make
// Enter press a default button even while the text has the focus.
// - Tab and Shift+Tab move the focus between the text and the buttons;
// - Enter and the space bar press the button that has the focus (the space bar through the
//   button itself), never any other;
// - Alt and a button's mnemonic press that button;
// - Escape refuses, wherever the focus is.
bool TLicenseWindow::HandleKeyboard(const MSG& message)
{
    if (!IsOwnWindow(message.hwnd)) return false;
    if (message.message == WM_KEYDOWN) {
        switch (message.wParam) {
        case VK_ESCAPE:
            Finish(LicenseRefused);
            return true;
        case VK_TAB:
            MoveFocus((GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return true;
        case VK_RETURN: {
            const HWND focus = GetFocus();
            if (IsChild(window_, focus) && GetDlgCtrlID(focus) != PalometTextId) HandleCommand(GetDlgCtrlID(focus));
            return true;
        }
        }
        return false;
    }
    if (message.message == WM_SYSCHAR) {
        const int controlId = MnemonicControl(static_cast<char>(message.wParam));
        if (controlId == 0) return false;  // Alt+Space, Alt+F4 and the like keep their meaning
        HandleCommand(controlId);
        return true;
    }
    return false;
}

void TLicenseWindow::MoveFocus(bool backwards)
{
    const HWND focus = GetFocus();
    const HWND next = GetNextDlgTabItem(window_, IsChild(window_, focus) ? focus : nullptr, backwards);
    if (next) SetFocus(next);
}

// The button whose caption marks key as its mnemonic ("I &accept" for A), or 0.
int TLicenseWindow::MnemonicControl(char key) const
{
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    for (const int controlId : {PalometAcceptId, PalometRefuseId, PalometCloseId, PalometHelpId}) {
        const HWND button = GetDlgItem(window_, controlId);
        char caption[64] = {};
        if (!button || !GetWindowTextA(button, caption, sizeof caption)) continue;
        const char* mark = strchr(caption, '&');
        if (mark && mark[1] != '\0' && upper(mark[1]) == upper(key)) return controlId;
    }
    return 0;
}

bool TLicenseWindow::IsOwnWindow(HWND window) const
{
    return window_ && (window == window_ || IsChild(window_, window));
}

// The first outcome counts. The posted message wakes the loop when the outcome came with a
// message sent from another thread, which GetMessageA handles without returning.
void TLicenseWindow::Finish(int32_t outcome)
{
    if (finished_) return;
    finished_ = true;
    outcome_ = outcome;
    if (window_) PostMessageA(window_, WM_NULL, 0, 0);
}
