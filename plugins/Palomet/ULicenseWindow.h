// The licence window: a top-level window built in code around a read-only edit control, shown
// modally by a message loop of its own. One object shows the window once.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct TLicenseWindowLayout {
    bool acceptMode = false;  // "I accept" and "I do not accept" instead of "Close"
    bool fixedPitch = false;  // a fixed-pitch font, and long lines scroll instead of wrapping
    bool helpButton = false;
    int width = 0;            // outer size in pixels, at least the minimum
    int height = 0;
};

class TLicenseWindow {
public:
    explicit TLicenseWindow(const TLicenseWindowLayout& layout) : layout_(layout) {}
    TLicenseWindow(const TLicenseWindow&) = delete;
    TLicenseWindow& operator=(const TLicenseWindow&) = delete;

    // Shows the text (lines ending in CR LF) with its top left corner at the given screen
    // position, moved only as far as needed to keep the window on the screen; disables parent
    // meanwhile. Returns when the window has closed: LicenseAccepted or LicenseRefused, or
    // E_FAIL when the window could not be built.
    int32_t ShowModal(HWND parent, int left, int top, const std::string& caption, const std::string& text);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void HandleCommand(int controlId);
    bool HandleKeyboard(const MSG& message);
    void MoveFocus(bool backwards);
    int MnemonicControl(char key) const;

    RECT PlaceOnScreen(int left, int top) const;
    bool CreateControls(HFONT textFont, const std::string& text);
    HWND CreateButton(int controlId, const char* caption);
    void ArrangeControls();
    void RunMessageLoop();
    bool IsOwnWindow(HWND window) const;
    void Finish(int32_t outcome);

    TLicenseWindowLayout layout_;
    HWND window_ = nullptr;  // owned by ShowModal for the length of the call
    HWND lastFocus_ = nullptr;  // the control that had the focus when the window was deactivated
    bool finished_ = false;
    int32_t outcome_ = 0;
};
