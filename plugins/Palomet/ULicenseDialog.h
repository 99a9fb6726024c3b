// The object behind ILicenseDialog: the options and size set so far, and the calls that show
// the licence window with them. Created with one reference; deleted when the last is released.
#pragma once

#include "IntfPalomet.h"
#include "PalometHandles.h"
#include "ULicenseWindow.h"

class TLicenseDialog final : public ILicenseDialog {
public:
    TLicenseDialog() = default;
    TLicenseDialog(const TLicenseDialog&) = delete;
    TLicenseDialog& operator=(const TLicenseDialog&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE SetOptions(int32_t options) override;
    HRESULT STDMETHODCALLTYPE SetSize(int32_t width, int32_t height) override;
    HRESULT STDMETHODCALLTYPE SetHelpHandler(IUnknown* handler, int32_t helpValue) override;
    int32_t STDMETHODCALLTYPE ShowText(HWND parent, int32_t left, int32_t top, const char* caption,
                                       const char* text) override;
    int32_t STDMETHODCALLTYPE ShowFile(HWND parent, int32_t left, int32_t top, const char* caption,
                                       const char* fileName) override;

private:
    ~TLicenseDialog() = default;  // only Release deletes
    TLicenseWindowLayout Layout() const;

    LONG references_ = 1;
    int32_t options_ = 0;
    int32_t width_ = 0;   // as set: 0 or less selects the default
    int32_t height_ = 0;
    UniqueInterface helpHandler_;  // held, with a reference of its own, while the dialog lives
    int32_t helpValue_ = 0;
};
