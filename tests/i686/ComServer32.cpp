// ComServer32.dll: a small in-process COM server for the 32-bit suite. Unlike the recording
// stand-ins it registers itself the way real servers do, under HKEY_CLASSES_ROOT, and hands out
// objects through a class factory, so that a registration made through Halvern.dll can be seen to
// work: CoCreateInstance finds the server file and creates an object.
#include <windows.h>

#include <new>

#include "ComServer32.h"
#include "UniqueHandle.h"

namespace {

HMODULE ownModule = nullptr;
LONG serverLocks = 0;  // live objects and LockServer calls: the library is in use while not 0

class TObject : public IUnknown {
public:
    TObject() { InterlockedIncrement(&serverLocks); }
    virtual ~TObject() { InterlockedDecrement(&serverLocks); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return left;
    }

private:
    LONG references_ = 1;
};

// One factory for the library's lifetime; its references do not keep the library in use.
class TFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        TObject* created = new (std::nothrow) TObject;
        if (!created) return E_OUTOFMEMORY;
        const HRESULT result = created->QueryInterface(iid, object);
        created->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&serverLocks);
        else
            InterlockedDecrement(&serverLocks);
        return S_OK;
    }
};

TFactory factory;

HRESULT ResultOf(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

HRESULT WriteString(HKEY key, const char* name, const char* value, DWORD length)
{
    return ResultOf(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), length + 1));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) ownModule = instance;
    return TRUE;
}

// Names this very file as the class's server, wherever it was installed.
extern "C" HRESULT __stdcall DllRegisterServer()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(ownModule, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return E_FAIL;
    UniqueHKey key;
    HRESULT result = ResultOf(RegCreateKeyExA(HKEY_CLASSES_ROOT, ComServer32ServerKey, 0, nullptr, 0, KEY_WRITE,
                                              nullptr, key.put(), nullptr));
    if (FAILED(result)) return result;
    result = WriteString(key.get(), nullptr, path, length);
    if (SUCCEEDED(result)) result = WriteString(key.get(), "ThreadingModel", "Apartment", 9);
    return result;
}

extern "C" HRESULT __stdcall DllUnregisterServer()
{
    return ResultOf(RemoveComServer32Class());
}

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID classId, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(classId, CLSID_ComServer32)) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, object);
}

extern "C" HRESULT __stdcall DllCanUnloadNow()
{
    return serverLocks == 0 ? S_OK : S_FALSE;
}
