// Halvern.dll: the COM server registration plug-in. Its one export hands out a
// TComServerRegistrar by the identifier of IComServerRegistrar (or IUnknown's).
#include "ComObject.h"
#include "IntfHalvern.h"
#include "TComServerRegistrar.h"

extern "C" __declspec(dllexport) HRESULT VARNEL_CALL CreateIntfObject(const GUID* interfaceId, void** intf) noexcept
{
    return CreateComObject<TComServerRegistrar>(interfaceId, intf);
}
