#include "DynamicLibrary.h"

#include <vector>

UniqueModule LoadDynamicLibrary(const std::string& fileName)
{
    // A library given by its full path may need DLLs that lie beside it. Where the process
    // limits the search to the system folder (Install.exe does, against planted DLLs), the
    // library's own folder has to be asked for. Windows without the restricted search, and
    // a path that is not a full one, refuse these flags; the plain search serves them.
    HMODULE library = LoadLibraryExA(fileName.c_str(), nullptr,
                                     LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!library && GetLastError() == ERROR_INVALID_PARAMETER)
        library = LoadLibraryA(fileName.c_str());
    return UniqueModule(library);
}

void* FindExport(HMODULE library, const char* name)
{
    // GetProcAddress hands out a generic function pointer; the detour through void* keeps the
    // compiler's cast check quiet at the caller.
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}

std::string ModuleFileName(HMODULE module)
{
    // GetModuleFileNameA cuts the path to the buffer and tells so only through the length, so
    // the buffer grows until the path fits with room to spare.
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::string();
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramFileName() { return ModuleFileName(nullptr); }

std::string OwnModuleFileName()
{
    // Any address of this function's own code names the module it was linked into.
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&OwnModuleFileName), &self))
        return std::string();
    return ModuleFileName(self);
}

void RestrictLibrarySearchToSystemFolder()
{
    // SetDefaultDllDirectories is looked up by name because older systems lack it; there,
    // SetDllDirectoryA("") at least drops the current folder from the search.
    using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories = FindExportAs<TSetDefaultDllDirectories>(
        GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
    if (setDefaultDllDirectories) setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryA("");
}
