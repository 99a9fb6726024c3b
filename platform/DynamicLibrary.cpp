#include "DynamicLibrary.h"

#include <vector>

#include "Path.h"

UniqueModule LoadDynamicLibrary(const std::string& fileName)
{
    // Only a full path names one file for sure: a bare or relative name would be looked for in
    // the current folder or along the search path, where anyone may have put a file of that name.
    if (!IsFullPath(fileName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UniqueModule();
    }
    // The DLLs the library needs come from its own folder and the system folder, never from the
    // program's folder: Install.exe runs from a download folder that may hold a DLL named like a
    // system one. Windows without the restricted search (before the update that brought it)
    // refuses these flags; there the altered search puts the library's folder in the place of
    // the program's, and the program has taken the current folder out of the search.
    HMODULE library = LoadLibraryExA(fileName.c_str(), nullptr,
                                     LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library && GetLastError() == ERROR_INVALID_PARAMETER)
        library = LoadLibraryExA(fileName.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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
