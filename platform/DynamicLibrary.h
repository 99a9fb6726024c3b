// Dynamic libraries loaded at run time by full path, and their exports looked up by name.
#pragma once

#include <string>

#include "UniqueHandle.h"

// Loads a library by its full path; the DLLs it needs come from its own folder and the system
// folder only, never from the program's folder or the current folder. The owner is empty when the
// path is not a full one, or the file is missing or is not a library.
UniqueModule LoadDynamicLibrary(const std::string& fileName);

// GetProcAddress; null when the library has no export of that name. The caller casts the
// address to the export's real type, which only it knows.
void* FindExport(HMODULE library, const char* name);

// An export of the library as a pointer of the caller's type, which only the caller knows;
// null when the library has no export of that name.
template <typename Entry>
Entry FindExportAs(HMODULE library, const char* name)
{
    return reinterpret_cast<Entry>(FindExport(library, name));
}

// The full path of a loaded module's file (GetModuleFileNameA); null stands for the program.
// Empty when the system cannot tell.
std::string ModuleFileName(HMODULE module);
// The full path of the running program's file.
std::string ProgramFileName();
// The full path of the file this code is linked into: Varnel.dll inside the library, the
// program's file inside a program.
std::string OwnModuleFileName();

// Limits the search for libraries loaded by name to the system folder, so that a DLL planted
// in the program's folder or the current folder is never loaded in place of a system one. The
// programs call it first thing: it covers what the system loads on their behalf later, but not
// the DLLs a program imports itself, which the loader finds before the program runs (the
// programs and the library import only DLLs that Windows always takes from the system folder).
void RestrictLibrarySearchToSystemFolder();
