// The identity of ComServer32.dll, the 32-bit suite's in-process COM server, shared by the server
// and the tests that register it and create its objects.
#pragma once

#include <windows.h>

// {6E0F2C71-3A54-4B8D-9E17-5C2B8A94D031}
constexpr CLSID CLSID_ComServer32 = {0x6E0F2C71, 0x3A54, 0x4B8D, {0x9E, 0x17, 0x5C, 0x2B, 0x8A, 0x94, 0xD0, 0x31}};
// Its key under HKEY_CLASSES_ROOT, and the subkey that names the server file.
constexpr const char* ComServer32ClassKey = "CLSID\\{6E0F2C71-3A54-4B8D-9E17-5C2B8A94D031}";
constexpr const char* ComServer32ServerKey = "CLSID\\{6E0F2C71-3A54-4B8D-9E17-5C2B8A94D031}\\InprocServer32";

// Removes the class's key and everything below it; a missing key is no failure.
inline LSTATUS RemoveComServer32Class()
{
    const LSTATUS status = RegDeleteTreeA(HKEY_CLASSES_ROOT, ComServer32ClassKey);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    const LSTATUS removed = RegDeleteKeyA(HKEY_CLASSES_ROOT, ComServer32ClassKey);
    return removed == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : removed;
}
