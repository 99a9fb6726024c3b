// Palomet.dll: the licence dialog plug-in. Its one export hands out ILicenseDialog objects.
#include "ComObject.h"
#include "IntfPalomet.h"
#include "ULicenseDialog.h"

extern "C" HRESULT VARNEL_CALL CreateIntfObject(const GUID* interfaceId, void** intf) noexcept;

// Named in the .def file. Only ILicenseDialog is handed out here, not IUnknown: the engine asks
// for nothing else, and an object it could not use would only have to be released again.
extern "C" HRESULT VARNEL_CALL CreateIntfObject(const GUID* interfaceId, void** intf) noexcept
{
    if (intf && interfaceId && !IsEqualGUID(*interfaceId, IID_ILicenseDialog)) {
        *intf = nullptr;
        return E_NOINTERFACE;
    }
    return CreateComObject<TLicenseDialog>(interfaceId, intf);
}
