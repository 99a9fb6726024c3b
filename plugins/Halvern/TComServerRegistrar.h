// TComServerRegistrar: registers a COM server library by calling its own self-registration
// entry points, as regsvr32 does.
#pragma once

#include <windows.h>

#include "ComObject.h"
#include "IntfHalvern.h"

class TComServerRegistrar final : public TComObject<IComServerRegistrar> {
public:
    // Created with one reference, which the creator owns.
    TComServerRegistrar() : TComObject(IID_IComServerRegistrar) {}

    // Loads the server by its path and calls DllRegisterServer; the server's own result, or a
    // negative code when it cannot be loaded or lacks the export.
    HRESULT STDMETHODCALLTYPE RegisterServer(const char* serverFile) noexcept override;
    // The same with DllUnregisterServer.
    HRESULT STDMETHODCALLTYPE UnregisterServer(const char* serverFile) noexcept override;

private:
    ~TComServerRegistrar() override = default;  // only Release deletes
};
