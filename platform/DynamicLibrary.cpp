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

std::string ModuleFileContaining(const void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(address), &module))
        return std::string();
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::string();
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}
