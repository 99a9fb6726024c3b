// TestComServer.dll and FailingComServer.dll: stand-in COM servers for tests of COM server
// registration. Each self-registration entry point appends one line to the file named by the
// environment variable COMSERVER_RECORD: the entry point's name, a blank and the library's own
// path. The failing build (REGISTRATION_FAILS) records the call too and then answers E_FAIL.
#include <windows.h>

#include <string>

#include "HelperRecord.h"

namespace {

HMODULE ownModule = nullptr;

HRESULT Record(const char* entryName)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(ownModule, path, MAX_PATH);
    const std::string record = Environment("COMSERVER_RECORD");
    if (!record.empty()) AppendLine(record, std::string(entryName) + " " + std::string(path, length));
#ifdef REGISTRATION_FAILS
    return E_FAIL;
#else
    return S_OK;
#endif
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) ownModule = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer()
{
    return Record("DllRegisterServer");
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer()
{
    return Record("DllUnregisterServer");
}
