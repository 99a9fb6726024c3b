#include "ULicenseDialog.h"

#include <algorithm>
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
}  // namespace

HRESULT STDMETHODCALLTYPE TLicenseDialog::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object) return E_POINTER;
    if (IsEqualGUID(interfaceId, IID_IUnknown) || IsEqualGUID(interfaceId, IID_ILicenseDialog)) {
        *object = static_cast<ILicenseDialog*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TLicenseDialog::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG STDMETHODCALLTYPE TLicenseDialog::Release()
{
    const LONG remaining = InterlockedDecrement(&references_);
    if (remaining == 0) delete this;
    return static_cast<ULONG>(remaining);
}

// Unknown option bits are ignored: a later caller may know options this dialog does not.
HRESULT STDMETHODCALLTYPE TLicenseDialog::SetOptions(int32_t options)
{
    options_ = options;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TLicenseDialog::SetSize(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
    return S_OK;
}

// A null handler takes the help button away again.
HRESULT STDMETHODCALLTYPE TLicenseDialog::SetHelpHandler(IUnknown* handler, int32_t helpValue)
{
    if (handler) handler->AddRef();
    helpHandler_.reset(handler);
    helpValue_ = helpValue;
    return S_OK;
}

// Nothing may leave the plug-in as an exception: every failure becomes E_FAIL.
int32_t STDMETHODCALLTYPE TLicenseDialog::ShowText(HWND parent, int32_t left, int32_t top, const char* caption,
                                                   const char* text)
{
    try {
        TLicenseWindow window(Layout());
        return window.ShowModal(parent, left, top, TextOrEmpty(caption), NormaliseLineEnds(TextOrEmpty(text)));
    } catch (...) {
        return E_FAIL;
    }
}

int32_t STDMETHODCALLTYPE TLicenseDialog::ShowFile(HWND parent, int32_t left, int32_t top, const char* caption,
                                                   const char* fileName)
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
