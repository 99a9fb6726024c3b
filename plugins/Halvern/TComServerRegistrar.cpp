#include "TComServerRegistrar.h"

#include "DynamicLibrary.h"

namespace {

typedef HRESULT(STDAPICALLTYPE* TServerEntry)();

// The failure of the last Win32 call as a result code, never a success even when the system
// left no error code behind.
HRESULT LastErrorResult()
{
    const HRESULT result = HRESULT_FROM_WIN32(GetLastError());
    return result < 0 ? result : E_FAIL;
}

// Nothing may leave through the interface as an exception: any failure becomes a result code.
HRESULT CallServerEntry(const char* serverFile, const char* entryName)
{
    if (!serverFile)
        return E_POINTER;
    try {
        const UniqueModule server = LoadDynamicLibrary(serverFile);
        if (!server)
            return LastErrorResult();
        auto entry = reinterpret_cast<TServerEntry>(FindExport(server.get(), entryName));
        if (!entry)
            return LastErrorResult();
        return entry();
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace

HRESULT STDMETHODCALLTYPE TComServerRegistrar::QueryInterface(REFIID interfaceId, void** intf)
{
    if (!intf)
        return E_POINTER;
    if (!IsEqualGUID(interfaceId, IID_IUnknown) && !IsEqualGUID(interfaceId, IID_IComServerRegistrar)) {
        *intf = nullptr;
        return E_NOINTERFACE;
    }
    *intf = static_cast<IComServerRegistrar*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE TComServerRegistrar::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE TComServerRegistrar::Release()
{
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE TComServerRegistrar::RegisterServer(const char* serverFile)
{
    return CallServerEntry(serverFile, "DllRegisterServer");
}

HRESULT STDMETHODCALLTYPE TComServerRegistrar::UnregisterServer(const char* serverFile)
{
    return CallServerEntry(serverFile, "DllUnregisterServer");
}
