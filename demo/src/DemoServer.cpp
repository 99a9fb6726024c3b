// DemoServer.dll: the demo's COM server. It serves one class, the Varnel Demo greeter, whose
// objects offer IUnknown alone, and registers itself the way every in-process server does:
// DllRegisterServer writes its class under HKEY_CLASSES_ROOT, DllUnregisterServer removes it.
// The demo package registers it through Halvern.dll at install and unregisters it at uninstall.
#include <windows.h>
#include <olectl.h>
#include <unknwn.h>

#include <string>

#include "ComObject.h"

namespace {

// {6E3C1D2A-51B7-4F0E-9A8C-3D2B1F4E5A60}
constexpr GUID CLSID_DemoGreeter = {0x6E3C1D2A, 0x51B7, 0x4F0E, {0x9A, 0x8C, 0x3D, 0x2B, 0x1F, 0x4E, 0x5A, 0x60}};
const char* const ClassKey = "CLSID\\{6E3C1D2A-51B7-4F0E-9A8C-3D2B1F4E5A60}";
const char* const ProgIdKey = "VarnelDemo.Greeter";
const char* const ClassName = "Varnel Demo Greeter";

HMODULE ownModule = nullptr;
LONG liveObjects = 0;  // objects and server locks: the library stays while any is held

class TGreeter final : public TComObject<IUnknown> {
public:
    TGreeter() : TComObject(IID_IUnknown) { InterlockedIncrement(&liveObjects); }

private:
    ~TGreeter() override { InterlockedDecrement(&liveObjects); }
};

class TGreeterFactory final : public TComObject<IClassFactory> {
public:
    TGreeterFactory() : TComObject(IID_IClassFactory) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID interfaceId, void** object) noexcept override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* greeter = new (std::nothrow) TGreeter;
        if (!greeter) return E_OUTOFMEMORY;
        const HRESULT result = greeter->QueryInterface(interfaceId, object);
        greeter->Release();
        return result;
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) noexcept override
    {
        if (lock)
            InterlockedIncrement(&liveObjects);
        else
            InterlockedDecrement(&liveObjects);
        return S_OK;
    }
};

// Sets the default value (an empty name) or a named string value of HKEY_CLASSES_ROOT\key.
bool SetString(const std::string& key, const char* name, const std::string& value)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}

std::string OwnPath()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(ownModule, path, MAX_PATH);
    return std::string(path, length);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) ownModule = instance;
    return TRUE;
}

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID classId, REFIID interfaceId,
                                                                     void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(classId, CLSID_DemoGreeter)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) TGreeterFactory;
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(interfaceId, object);
    factory->Release();
    return result;
}

extern "C" HRESULT __stdcall DllCanUnloadNow()
{
    return liveObjects == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT __stdcall DllRegisterServer()
{
    const std::string classKey = ClassKey;
    const bool written = SetString(classKey, nullptr, ClassName) &&
                         SetString(classKey + "\\InprocServer32", nullptr, OwnPath()) &&
                         SetString(classKey + "\\InprocServer32", "ThreadingModel", "Apartment") &&
                         SetString(classKey + "\\ProgID", nullptr, ProgIdKey) &&
                         SetString(ProgIdKey, nullptr, ClassName) &&
                         SetString(std::string(ProgIdKey) + "\\CLSID", nullptr,
                                   "{6E3C1D2A-51B7-4F0E-9A8C-3D2B1F4E5A60}");
    return written ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT __stdcall DllUnregisterServer()
{
    // A key that is already gone is no failure: the server is unregistered either way.
    for (const char* key : {ClassKey, ProgIdKey}) {
        const LONG result = RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return SELFREG_E_CLASS;
        RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
    }
    return S_OK;
}
