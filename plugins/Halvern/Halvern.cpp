// Halvern.dll: the COM server registration plug-in. Its one export hands out a
// TComServerRegistrar by the identifier of IComServerRegistrar.
#include <new>

#include "IntfHalvern.h"
#include "TComServerRegistrar.h"

extern "C" __declspec(dllexport) HRESULT VARNEL_CALL CreateIntfObject(const GUID* interfaceId, void** intf)
{
    if (!intf)
        return E_POINTER;
    *intf = nullptr;
    if (!interfaceId)
        return E_POINTER;
    auto* registrar = new (std::nothrow) TComServerRegistrar;
    if (!registrar)
        return E_OUTOFMEMORY;
    // The reference made here is dropped again at once: only the one QueryInterface added, if
    // any, remains, so an unwanted identifier frees the object.
    const HRESULT result = registrar->QueryInterface(*interfaceId, intf);
    registrar->Release();
    return result;
}
