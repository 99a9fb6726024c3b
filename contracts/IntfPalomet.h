// The licence dialog plug-in's interface, in the COM binary layout: the three IUnknown slots,
// then the methods below in this order.
#pragma once

#include <cstdint>

#include "IntfPlugin.h"

// {23B4EA80-E033-11D4-852A-A97BF8F68431}
constexpr GUID IID_ILicenseDialog = {0x23B4EA80, 0xE033, 0x11D4, {0x85, 0x2A, 0xA9, 0x7B, 0xF8, 0xF6, 0x84, 0x31}};

// Options of SetOptions, as bits.
constexpr int32_t LicenseAcceptMode = 1;   // buttons to accept and to refuse; else one closing button
constexpr int32_t LicenseFixedPitch = 16;  // the text in a fixed-pitch font

// Outcomes of ShowText and ShowFile; anything else means the dialog was not shown.
constexpr int32_t LicenseAccepted = 0;
constexpr int32_t LicenseRefused = 1;  // refused, or closed without a choice

struct ILicenseDialog : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetOptions(int32_t options) = 0;
    // A width or height of 0 or less keeps the dialog's own default for it.
    virtual HRESULT STDMETHODCALLTYPE SetSize(int32_t width, int32_t height) = 0;
    // Makes the dialog offer a help button that calls the handler with helpValue.
    virtual HRESULT STDMETHODCALLTYPE SetHelpHandler(IUnknown* handler, int32_t helpValue) = 0;
    // Show the licence modally at the given screen position; return only when it has closed.
    virtual int32_t STDMETHODCALLTYPE ShowText(HWND parent, int32_t left, int32_t top, const char* caption,
                                               const char* text) = 0;
    virtual int32_t STDMETHODCALLTYPE ShowFile(HWND parent, int32_t left, int32_t top, const char* caption,
                                               const char* fileName) = 0;
};
