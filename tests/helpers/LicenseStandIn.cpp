// LicenseStandIn.dll: a licence dialog plug-in that shows nothing and records every call, for
// tests of the licence element. Chosen by environment variables:
//   LICENSE_RECORD=<file>   every call is appended to <file> as one line, e.g. "SetOptions 17",
//                           "SetSize 420 320", "ShowFile 0 302 224 License <text file>"; the
//                           object's end is recorded as "Deleted", and the library's own
//                           loading and unloading as "Loaded" and "Unloaded".
//   LICENSE_OUTCOME=<n>     what ShowFile answers when the text file can be read (default 0,
//                           accepted); an unreadable file gets E_FAIL, as the real dialog answers.
//   LICENSE_FAIL=<method>   SetOptions or SetSize answers E_INVALIDARG.
//   LICENSE_CREATE=refuse   CreateIntfObject answers E_NOINTERFACE for every identifier;
//                 =empty    it answers S_OK and hands out no object.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "ComObject.h"
#include "HelperRecord.h"
#include "IntfPalomet.h"

namespace {

void Record(const std::string& line)
{
    const std::string path = Environment("LICENSE_RECORD");
    if (!path.empty()) AppendLine(path, line);
}

HRESULT FailsWhenAsked(const char* method)
{
    return Environment("LICENSE_FAIL") == method ? E_INVALIDARG : S_OK;
}

bool Readable(const char* fileName)
{
    const UniqueFile file(CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return static_cast<bool>(file);
}

class TRecordingDialog final : public TComObject<ILicenseDialog> {
public:
    TRecordingDialog() : TComObject(IID_ILicenseDialog) {}

    HRESULT STDMETHODCALLTYPE SetOptions(int32_t options) override
    {
        Record("SetOptions " + std::to_string(options));
        return FailsWhenAsked("SetOptions");
    }
    HRESULT STDMETHODCALLTYPE SetSize(int32_t width, int32_t height) override
    {
        Record("SetSize " + std::to_string(width) + " " + std::to_string(height));
        return FailsWhenAsked("SetSize");
    }
    HRESULT STDMETHODCALLTYPE SetHelpHandler(IUnknown*, int32_t) override
    {
        Record("SetHelpHandler");
        return S_OK;
    }
    int32_t STDMETHODCALLTYPE ShowText(HWND, int32_t, int32_t, const char*, const char*) override
    {
        Record("ShowText");
        return E_FAIL;
    }
    int32_t STDMETHODCALLTYPE ShowFile(HWND parent, int32_t left, int32_t top, const char* caption,
                                       const char* fileName) override
    {
        Record("ShowFile " + std::to_string(reinterpret_cast<uintptr_t>(parent)) + " " + std::to_string(left) + " " +
               std::to_string(top) + " " + caption + " " + fileName);
        if (!Readable(fileName)) return E_FAIL;
        return static_cast<int32_t>(std::strtoll(Environment("LICENSE_OUTCOME").c_str(), nullptr, 0));
    }

private:
    ~TRecordingDialog() override { Record("Deleted"); }
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) Record("Loaded");
    if (reason == DLL_PROCESS_DETACH) Record("Unloaded");
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT __stdcall CreateIntfObject(const GUID* interfaceId, void** intf) noexcept
{
    const std::string create = Environment("LICENSE_CREATE");
    if (create.empty()) return CreateComObject<TRecordingDialog>(interfaceId, intf);
    if (intf) *intf = nullptr;
    return create == "empty" ? S_OK : E_NOINTERFACE;
}
