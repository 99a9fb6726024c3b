// Palomet.dll: the licence dialog plug-in. Its one export hands out ILicenseDialog objects.
#include <new>

#include "IntfPalomet.h"
#include "ULicenseDialog.h"

extern "C" HRESULT VARNEL_CALL CreateIntfObject(const GUID* interfaceId, void** intf);

// Named in the .def file. The variable is emptied first, so that every failure leaves it so.
extern "C" HRESULT VARNEL_CALL CreateIntfObject(const GUID* interfaceId, void** intf)
{
    if (!intf) return E_POINTER;
    *intf = nullptr;
    if (!interfaceId || !IsEqualGUID(*interfaceId, IID_ILicenseDialog)) return E_NOINTERFACE;
    auto* dialog = new (std::nothrow) TLicenseDialog;
    if (!dialog) return E_OUTOFMEMORY;
    *intf = static_cast<ILicenseDialog*>(dialog);
    return S_OK;
}
