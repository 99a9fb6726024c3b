/*
 * Gives the tests COM for one scope and reports whether the server's class can be created.
 */
#include "ComClient.h"

#include "ComServer32.h"

ComApartment::ComApartment() { CoInitialize(nullptr); }

ComApartment::~ComApartment()
{
    // Must come before CoUninitialize; the zero delay lets unused servers unload at once instead
    // of after COM's usual wait.
    CoFreeUnusedLibrariesEx(0, 0);
    CoUninitialize();
}

HRESULT CreateComServer32Object()
{
    IUnknown* object = nullptr;
    const HRESULT result = CoCreateInstance(CLSID_ComServer32, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                            reinterpret_cast<void**>(&object));
    if (object) object->Release();
    return result;
}
