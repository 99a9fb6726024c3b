/*
 * Each call feeds the next, from find through load to lock; the result points into the mapped
 * module, so nothing is freed.
 */
#include "Resource.h"

std::optional<TResourceBytes> FindProgramResource(int id)
{
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_RCDATA);
    if (!resource) return std::nullopt;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    if (!loaded) return std::nullopt;
    const void* data = LockResource(loaded);
    if (!data) return std::nullopt;
    return TResourceBytes{data, SizeofResource(nullptr, resource)};
}
