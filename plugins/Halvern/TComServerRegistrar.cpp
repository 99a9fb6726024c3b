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
HRESULT CallServerEntry(const char* serverFile, const char* entryName) noexcept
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

HRESULT STDMETHODCALLTYPE TComServerRegistrar::RegisterServer(const char* serverFile) noexcept
{
    return CallServerEntry(serverFile, "DllRegisterServer");
}

HRESULT STDMETHODCALLTYPE TComServerRegistrar::UnregisterServer(const char* serverFile) noexcept
{
    return CallServerEntry(serverFile, "DllUnregisterServer");
}
