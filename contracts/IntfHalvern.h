// The COM server registration plug-in's interface, in the COM binary layout: the three IUnknown
// slots, then the methods below in this order.
#pragma once

#include "IntfPlugin.h"

// {FB9AF8C0-E29C-11D4-852A-845555331611}
constexpr GUID IID_IComServerRegistrar = {0xFB9AF8C0, 0xE29C, 0x11D4, {0x85, 0x2A, 0x84, 0x55, 0x55, 0x33, 0x16, 0x11}};

struct IComServerRegistrar : public IUnknown {
    // Results of 0 or more mean the server was (un)registered.
    virtual HRESULT STDMETHODCALLTYPE RegisterServer(const char* serverFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterServer(const char* serverFile) = 0;
};
