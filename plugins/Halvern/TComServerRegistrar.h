// TComServerRegistrar: registers a COM server library by calling its own self-registration
// entry points, as regsvr32 does.
#pragma once

#include <windows.h>

#include "IntfHalvern.h"

class TComServerRegistrar final : public IComServerRegistrar {
public:
    // Created with one reference, which the creator owns.
    TComServerRegistrar() = default;
    TComServerRegistrar(const TComServerRegistrar&) = delete;
    TComServerRegistrar& operator=(const TComServerRegistrar&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** intf) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Loads the server by its path and calls DllRegisterServer; the server's own result, or a
    // negative code when it cannot be loaded or lacks the export.
    HRESULT STDMETHODCALLTYPE RegisterServer(const char* serverFile) override;
    // The same with DllUnregisterServer.
    HRESULT STDMETHODCALLTYPE UnregisterServer(const char* serverFile) override;

private:
    ~TComServerRegistrar() = default;  // only Release deletes

    LONG references_ = 1;
};
