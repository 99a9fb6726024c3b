#include "ULicenseDialog.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "Exception.h"
#include "PalometControls.h"
#include "ULicenseText.h"

namespace {
int32_t Dimension(int32_t asked, int32_t defaultValue, int32_t minimum)
{
    return asked <= 0 ? defaultValue : std::max(asked, minimum);
}

std::string TextOrEmpty(const char* text) { return text ? text : ""; }

// Moves position by half the difference between the size asked for and the size the window
// really has, so that both windows share one centre. Worked in 64 bits: no caller's numbers
// can overflow it, and the result is brought back into the range of a window position.
int ShiftedToKeepCentre(int32_t position, int32_t askedSize, int realSize)
{
    const int64_t shifted = static_cast<int64_t>(position) + (static_cast<int64_t>(askedSize) - realSize) / 2;
    return static_cast<int>(std::max<int64_t>(std::min<int64_t>(shifted, INT32_MAX), INT32_MIN));
}
}  // namespace

// Unknown option bits are ignored: a later caller may know options this dialog does not.
HRESULT STDMETHODCALLTYPE TLicenseDialog::SetOptions(int32_t options) noexcept
{
    options_ = options;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TLicenseDialog::SetSize(int32_t width, int32_t height) noexcept
{
    width_ = width;
    height_ = height;
    return S_OK;
}

// A null handler takes the help button away again.
HRESULT STDMETHODCALLTYPE TLicenseDialog::SetHelpHandler(IUnknown* handler, int32_t helpValue) noexcept
{
    if (handler) handler->AddRef();
    helpHandler_.reset(handler);
    helpValue_ = helpValue;
    return S_OK;
}

// Nothing may leave the plug-in as an exception: every failure becomes E_FAIL.
int32_t STDMETHODCALLTYPE TLicenseDialog::ShowText(HWND parent, int32_t left, int32_t top, const char* caption,
                                                   const char* text) noexcept
{
    try {
        const TLicenseWindowLayout layout = Layout();
        TLicenseWindow window(layout);
        return window.ShowModal(parent, ShiftedToKeepCentre(left, width_, layout.width),
                                ShiftedToKeepCentre(top, height_, layout.height), TextOrEmpty(caption),
                                NormaliseLineEnds(TextOrEmpty(text)));
    } catch (...) {
        return E_FAIL;
    }
}

int32_t STDMETHODCALLTYPE TLicenseDialog::ShowFile(HWND parent, int32_t left, int32_t top, const char* caption,
                                                   const char* fileName) noexcept
{
    try {
        const std::string text = ReadLicenseFile(TextOrEmpty(fileName));
        return ShowText(parent, left, top, caption, text.c_str());
    } catch (...) {  // the file cannot be read
        return E_FAIL;
    }
}

TLicenseWindowLayout TLicenseDialog::Layout() const
{
    TLicenseWindowLayout layout;
    layout.acceptMode = (options_ & LicenseAcceptMode) != 0;
    layout.fixedPitch = (options_ & LicenseFixedPitch) != 0;
    layout.helpButton = static_cast<bool>(helpHandler_);
    layout.width = Dimension(width_, PalometDefaultWidth, PalometMinimumWidth);
    layout.height = Dimension(height_, PalometDefaultHeight, PalometMinimumHeight);
    return layout;
}
