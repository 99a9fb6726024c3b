/*
 * Builds a package by copying the program and then attaching all payloads to the copy in a single
 * resource update. The update is only gathered in memory until it is ended, so a refused payload
 * leaves the plain copy behind, without any of the payloads.
 */
#include "PackageFixture.h"

#include <windows.h>

#include <stdexcept>

#include "PackageFormat.h"
#include "TestSupport.h"

std::string BuiltProgram(const std::string& name) { return TestProgramFolder() + "\\" + name; }

void MakePackage(const std::string& target, const std::vector<TPayload>& payloads)
{
    // FALSE lets the copy replace a target left by an earlier run.
    if (!CopyFileA(BuiltProgram("Install.exe").c_str(), target.c_str(), FALSE))
        throw std::runtime_error("cannot copy Install.exe to " + target);
    // FALSE keeps the resources the program already has.
    HANDLE update = BeginUpdateResourceA(target.c_str(), FALSE);
    if (!update) throw std::runtime_error("cannot update resources of " + target);
    for (const TPayload& payload : payloads) {
        // A valid pointer even for no bytes: a null pointer with size 0 would delete the resource.
        static char none = 0;
        void* data = payload.Bytes.empty() ? &none : const_cast<char*>(payload.Bytes.data());
        if (!UpdateResourceA(update, MAKEINTRESOURCEA(PackageFormat::ResourceType), MAKEINTRESOURCEA(payload.Id),
                             PackageFormat::NeutralLanguage, data,
                             static_cast<DWORD>(payload.Bytes.size()))) {
            // TRUE discards the gathered changes and frees the update handle.
            EndUpdateResourceA(update, TRUE);
            throw std::runtime_error("cannot attach resource " + std::to_string(payload.Id));
        }
    }
    if (!EndUpdateResourceA(update, FALSE)) throw std::runtime_error("cannot write resources of " + target);
}
