// Resources of the running program's own file, read through FindResourceA, LoadResource and
// LockResource on the main module. The bytes stay mapped for the life of the process.
#pragma once

#include <windows.h>

#include <optional>

struct TResourceBytes {
    const void* Data;
    DWORD Size;
};

// The bytes of the RT_RCDATA resource with the integer identifier Id. Empty when any of the
// three calls fails: the resource then counts as absent.
std::optional<TResourceBytes> FindProgramResource(int id);
