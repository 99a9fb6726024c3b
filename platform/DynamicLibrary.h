// Dynamic libraries loaded at run time by full path, and their exports looked up by name.
#pragma once

#include <string>

#include "UniqueHandle.h"

// Loads a library by its path, with the DLLs it needs from its own folder even where the
// process has limited the DLL search. The owner is empty when the file is missing or is not a
// library.
UniqueModule LoadDynamicLibrary(const std::string& fileName);

// GetProcAddress; null when the library has no export of that name. The caller casts the
// address to the export's real type, which only it knows.
void* FindExport(HMODULE library, const char* name);

// The full path of the module (program or library) whose code or data holds address
// (GetModuleHandleExA, GetModuleFileNameA); empty when none does.
std::string ModuleFileContaining(const void* address);
