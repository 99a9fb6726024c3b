// The object behind ILicenseDialog: the options and size set so far, and the calls that show
// the licence window with them. Created with one reference; deleted when the last is released.
#pragma once

#include "ComObject.h"
#include "IntfPalomet.h"
#include "PalometHandles.h"
#include "ULicenseWindow.h"

class TLicenseDialog final : public TComObject<ILicenseDialog> {
public:
    TLicenseDialog() : TComObject(IID_ILicenseDialog) {}

    HRESULT STDMETHODCALLTYPE SetOptions(int32_t options) noexcept override;
    HRESULT STDMETHODCALLTYPE SetSize(int32_t width, int32_t height) noexcept override;
    HRESULT STDMETHODCALLTYPE SetHelpHandler(IUnknown* handler, int32_t helpValue) noexcept override;
    // Left and top place a window of the size asked for with SetSize. When the window gets
    // another size (the default, or the minimum), it keeps that window's centre: a caller that
    // centres the size it asked for gets a centred window whatever size it really has.
    int32_t STDMETHODCALLTYPE ShowText(HWND parent, int32_t left, int32_t top, const char* caption,
                                       const char* text) noexcept override;
    int32_t STDMETHODCALLTYPE ShowFile(HWND parent, int32_t left, int32_t top, const char* caption,
                                       const char* fileName) noexcept override;

private:
    ~TLicenseDialog() override = default;  // only Release deletes
    TLicenseWindowLayout Layout() const;

    int32_t options_ = 0;
    int32_t width_ = 0;   // as set: 0 or less selects the default
    int32_t height_ = 0;
    UniqueInterface helpHandler_;  // held, with a reference of its own, while the dialog lives
    int32_t helpValue_ = 0;
};
