// A library that offers only some of the installation library's entry points: Install.exe must
// refuse it before calling any of them.
#include <windows.h>

extern "C" {

__declspec(dllexport) unsigned short __stdcall Install(const char*, const char*, const char*)
{
    ExitProcess(99);  // reaching this is the fault under test
}

__declspec(dllexport) const char* __stdcall ErrorStr() { return ""; }

}  // extern "C"
