#include "DynamicLibrary.h"

UniqueModule LoadDynamicLibrary(const std::string& fileName)
{
    return UniqueModule(LoadLibraryA(fileName.c_str()));
}

void* FindExport(HMODULE library, const char* name)
{
    // GetProcAddress hands out a generic function pointer; the detour through void* keeps the
    // compiler's cast check quiet at the caller.
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}
